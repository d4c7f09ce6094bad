#pragma once

#include "host/channels/tray_shell.h"
#include "host/tray/tray_icon_backend.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace qorvel::host {

// The tray shell over the host's main window. It sees the window's close
// attempts before anything else (an application-wide event filter) and passes
// them on; with no tray icon, hiding minimises so the window stays reachable.
// The icon is added a moment after the window's first frame (or at once for a hide).
class QtTrayShell : public QObject, public TrayShell {
  Q_OBJECT

 public:
  // exitLoop ends the host's event loop (QCoreApplication::exit unless given).
  QtTrayShell(QWidget* window, std::unique_ptr<TrayIconBackend> icon,
              std::function<void(int)> exitLoop = {}, QObject* parent = nullptr);
  ~QtTrayShell() override;

  // Called on each close attempt while not quitting (the window stays open);
  // without one the window is hidden to the tray.
  void setCloseRequestHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }

  void ensureTrayIcon() override;
  void hideToTray() override;
  void showAndActivate() override;
  void quit() override;

  bool iconShown() const { return iconShown_; }
  bool quitting() const { return quitting_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _showIcon();

  QPointer<QWidget> window_;
  std::unique_ptr<TrayIconBackend> icon_;
  std::function<void(int)> exitLoop_;
  std::function<void()> closeHandler_;
  bool iconShown_ = false;
  bool firstTryPending_ = true;
  bool quitting_ = false;
};

}  // namespace qorvel::host
