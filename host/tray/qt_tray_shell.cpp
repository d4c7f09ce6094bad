#include "host/tray/qt_tray_shell.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace qorvel::host {

QtTrayShell::QtTrayShell(QWidget* window, std::unique_ptr<TrayIconBackend> icon,
                         std::function<void(int)> exitLoop, QObject* parent)
    : QObject(parent),
      window_(window),
      icon_(std::move(icon)),
      exitLoop_(exitLoop ? std::move(exitLoop) : [](int code) { QCoreApplication::exit(code); }) {
  icon_->onShowWindow = [this] { showAndActivate(); };
  icon_->onQuit = [this] { quit(); };
  // Application-wide, so it runs before any filter on the window itself.
  QCoreApplication::instance()->installEventFilter(this);
}

QtTrayShell::~QtTrayShell() {
  if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
  if (iconShown_) icon_->removeIcon();
}

void QtTrayShell::ensureTrayIcon() {
  firstTryPending_ = false;
  if (!window_) return;
  iconShown_ = icon_->showIcon();
}

void QtTrayShell::hideToTray() {
  if (!window_) return;
  ensureTrayIcon();
  if (iconShown_)
    window_->hide();
  else
    window_->showMinimized();
}

void QtTrayShell::showAndActivate() {
  if (!window_) return;
  if (window_->isMinimized())
    window_->showNormal();
  else
    window_->show();
  window_->raise();
  window_->activateWindow();
}

void QtTrayShell::quit() {
  if (quitting_) return;
  quitting_ = true;
  if (iconShown_) icon_->removeIcon();
  iconShown_ = false;
  exitLoop_(0);
}

bool QtTrayShell::eventFilter(QObject* watched, QEvent* event) {
  // The icon is added just after the window's first frame, not before it: asking
  // for a system tray waits for the session bus (started on demand when there is
  // none).
  if (firstTryPending_ && event->type() == QEvent::Paint && watched == window_) {
    QMetaObject::invokeMethod(
        this, [this] { if (firstTryPending_) ensureTrayIcon(); }, Qt::QueuedConnection);
  }
  if (event->type() == QEvent::Close && watched == window_ && !quitting_) {
    event->ignore();
    if (closeHandler_)
      closeHandler_();
    else
      hideToTray();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace qorvel::host
