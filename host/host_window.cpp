#include "host/host_window.h"

#include "host/os/window_theme.h"

#include <QEvent>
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

bool HostWindow::setTitleBarTheme(bool dark) {
  darkTitleBar_ = dark;
  if (!windowThemeVariantAvailable()) return false;
  _applyTitleBarTheme();
  return true;
}

bool HostWindow::event(QEvent* event) {
  if (event->type() == QEvent::WinIdChange) _applyTitleBarTheme();
  return QWidget::event(event);
}

void HostWindow::_applyTitleBarTheme() {
  // Before the native window exists there is nothing to write on; its making comes here again.
  if (const WId id = internalWinId()) setWindowThemeVariant(std::uint64_t(id), darkTitleBar_);
}

}  // namespace qorvel::host
