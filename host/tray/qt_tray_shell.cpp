#include "host/tray/qt_tray_shell.h"

#include "host/first_frame.h"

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
  // Not before the window's first frame: asking for a system tray waits for the session bus
  // (started on demand when there is none) and the X server.
  if (window_) {
    afterFirstFrame(window_, kDecorationDelay, [self = QPointer<QtTrayShell>(this)] {
      if (self && self->firstTryPending_) self->_showIcon();
    });
  }
}

QtTrayShell::~QtTrayShell() {
  if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
  if (iconShown_) icon_->removeIcon();
}

void QtTrayShell::ensureTrayIcon() {
  // Asked for at the application's first frame too: the first try, due shortly, adds it.
  if (firstTryPending_) return;
  _showIcon();
}

void QtTrayShell::_showIcon() {
  firstTryPending_ = false;
  if (!window_) return;
  iconShown_ = icon_->showIcon();
}

void QtTrayShell::hideToTray() {
  if (!window_) return;
  // The icon must be there before the window goes.
  _showIcon();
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
