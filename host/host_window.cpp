#include "host/host_window.h"

#include <QVBoxLayout>

namespace qorvel::host {

HostWindow::HostWindow(QWidget* parent) : QWidget(parent), content_(new QWidget(this)) {
  setWindowTitle(QStringLiteral("Qorvel"));
  // Logical pixels: Qt scales them by the screen's device pixel ratio.
  move(kX, kY);
  resize(kWidth, kHeight);
  content_->setObjectName(QStringLiteral("content"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(content_);
}

}  // namespace qorvel::host
