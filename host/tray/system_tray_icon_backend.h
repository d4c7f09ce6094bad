#pragma once

#include "host/tray/tray_icon_backend.h"

#include <QIcon>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace qorvel::host {

// The real icon: a QSystemTrayIcon with the tip "Qorvel" and its menu.
class SystemTrayIconBackend : public TrayIconBackend {
 public:
  explicit SystemTrayIconBackend(QIcon icon);
  ~SystemTrayIconBackend() override;

  bool showIcon() override;
  void removeIcon() override;

 private:
  QIcon icon_;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> tray_;
};

}  // namespace qorvel::host
