#include "host/devices/deferred_sidetone_monitor.h"

#include "host/devices/host_devices_module.h"

namespace qorvel::host {

DeferredSidetoneMonitor::DeferredSidetoneMonitor(HostEventLog log, Maker maker) : maker_(std::move(maker)) {
  if (!maker_) {
    maker_ = [log = std::move(log)]() -> SidetoneMonitor* {
      const HostDevicesTable* devices = hostDevices();
      return devices ? devices->sidetoneMonitor(log) : nullptr;
    };
  }
}

QCoro::Task<bool> DeferredSidetoneMonitor::start(QString inputDeviceId, QString outputDeviceId, double volume) {
  if (!monitor_) monitor_ = maker_();
  if (!monitor_) co_return false;
  co_return co_await monitor_->start(std::move(inputDeviceId), std::move(outputDeviceId), volume);
}

void DeferredSidetoneMonitor::setVolume(double volume) {
  if (monitor_) monitor_->setVolume(volume);
}

void DeferredSidetoneMonitor::stop() {
  if (monitor_) monitor_->stop();
}

}  // namespace qorvel::host
