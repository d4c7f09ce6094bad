/*
 * Adapts a top-level widget to the WindowManager interface: each call forwards to the widget and
 * does nothing once the widget is gone or was never given. Closing is intercepted by an event
 * filter that ensureInitialized installs, so setPreventClose only has an effect after that call.
 */
#include "shell/desktop_shell/widget_window_manager.h"

#include <QCloseEvent>
#include <QWidget>

namespace qorvel {

WidgetWindowManager::WidgetWindowManager(QWidget* window, QObject* parent)
    : QObject(parent), window_(window ? window->window() : nullptr) {}

void WidgetWindowManager::ensureInitialized() {
  if (!window_ || filtering_) return;
  window_->installEventFilter(this);
  filtering_ = true;
}

void WidgetWindowManager::setTitle(const QString& title) {
  if (window_) window_->setWindowTitle(title);
}

void WidgetWindowManager::setPreventClose(bool prevent) {
  preventClose_ = prevent;
}

void WidgetWindowManager::setCloseListener(CloseListener listener) {
  listener_ = std::move(listener);
}

void WidgetWindowManager::minimize() {
  if (window_) window_->showMinimized();
}

void WidgetWindowManager::destroy() {
  // Clears the prevention first, so the filter lets this close through instead of handing it back
  // to the listener.
  preventClose_ = false;
  if (window_) window_->close();
}

bool WidgetWindowManager::isFullScreen() const {
  return window_ && window_->isFullScreen();
}

void WidgetWindowManager::setFullScreen(bool fullScreen) {
  if (!window_) return;
  const Qt::WindowStates states = window_->windowState();
  window_->setWindowState(fullScreen ? states | Qt::WindowFullScreen
                                     : states & ~Qt::WindowFullScreen);
}

bool WidgetWindowManager::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Close && preventClose_) {
    event->ignore();
    if (listener_) listener_();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace qorvel
