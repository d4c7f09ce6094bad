/*
 * Wraps a QSystemTrayIcon and its context menu behind the TrayIconBackend calls. The menu and icon
 * are built on the first showIcon that finds a tray and a usable icon, then reused by later calls.
 * The menu actions and icon clicks forward to the shell's onShowWindow and onQuit hooks.
 */
#include "host/tray/system_tray_icon_backend.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace qorvel::host {

SystemTrayIconBackend::SystemTrayIconBackend(QIcon icon) : icon_(std::move(icon)) {}

// The members are destroyed in reverse order, so tray_ goes before the menu_ it points to as its
// context menu.
SystemTrayIconBackend::~SystemTrayIconBackend() = default;

bool SystemTrayIconBackend::showIcon() {
  // Returns before building anything, so a later call can try again once a tray appears.
  if (!QSystemTrayIcon::isSystemTrayAvailable() || icon_.isNull()) return false;
  // The icon and menu are built once; later calls only refresh the icon and show it.
  if (!tray_) {
    menu_ = std::make_unique<QMenu>();
    QObject::connect(menu_->addAction(QStringLiteral("显示窗口")), &QAction::triggered, [this] {
      if (onShowWindow) onShowWindow();
    });
    menu_->addSeparator();
    QObject::connect(menu_->addAction(QStringLiteral("退出 Qorvel")), &QAction::triggered, [this] {
      if (onQuit) onQuit();
    });
    tray_ = std::make_unique<QSystemTrayIcon>();
    tray_->setContextMenu(menu_.get());
    tray_->setToolTip(QStringLiteral("Qorvel"));
    QObject::connect(
        tray_.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
          // A context-menu request or a middle click leaves the window as it is; only a single or
          // double click shows it.
          if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            if (onShowWindow) onShowWindow();
        });
  }
  tray_->setIcon(icon_);
  tray_->show();
  // A false result is what makes the shell minimise instead of hiding the window.
  return tray_->isVisible();
}

void SystemTrayIconBackend::removeIcon() {
  // Only hides the icon; the icon and menu are kept for the next showIcon.
  if (tray_) tray_->hide();
}

}  // namespace qorvel::host
