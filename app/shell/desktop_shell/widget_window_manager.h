/*
 * Declares the widget-backed window manager, which holds its window through a guarded pointer and
 * intercepts close events on it.
 */
#pragma once

#include "core/desktop_shell/window_manager.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace qorvel {

// The window manager over the top-level widget the application lives in.
class WidgetWindowManager : public QObject, public WindowManager {
  Q_OBJECT

 public:
  explicit WidgetWindowManager(QWidget* window, QObject* parent = nullptr);

  void ensureInitialized() override;
  void setTitle(const QString& title) override;
  void setPreventClose(bool prevent) override;
  void setCloseListener(CloseListener listener) override;
  void minimize() override;
  void destroy() override;
  bool isFullScreen() const override;
  void setFullScreen(bool fullScreen) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A QPointer, so every call sees null rather than a dangling pointer once the window is deleted.
  QPointer<QWidget> window_;
  bool preventClose_ = false;
  // Keeps ensureInitialized from installing the filter twice.
  bool filtering_ = false;
  CloseListener listener_;
};

}  // namespace qorvel
