#include "host/host_window.h"

#include <QVBoxLayout>

namespace qorvel::host {

HostWindow::HostWindow(QWidget* parent) : QWidget(parent), _content(new QWidget(this)) {
  setWindowTitle(QStringLiteral("Qorvel"));
  // Logical pixels: Qt scales them by the screen's device pixel ratio.
  move(kX, kY);
  resize(kWidth, kHeight);
  _content->setObjectName(QStringLiteral("content"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(_content);
}

}  // namespace qorvel::host
