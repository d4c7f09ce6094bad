#include "host/devices/deferred_sidetone_monitor.h"

#include "host/devices/host_devices_module.h"

namespace qorvel::host {

DeferredSidetoneMonitor::DeferredSidetoneMonitor(HostEventLog log, Maker maker)
    : log_(std::move(log)), maker_(std::move(maker)) {
  if (!maker_) {
    maker_ = [log = log_]() -> SidetoneMonitor* {
      const HostDevicesTable* devices = hostDevices();
      return devices ? devices->sidetoneMonitor(log) : nullptr;
    };
  }
}

QCoro::Task<bool> DeferredSidetoneMonitor::start(QString inputDeviceId, QString outputDeviceId, double volume) {
  if (!monitor_) monitor_ = maker_();
  if (!monitor_) {
    // As a start whose worker could not be made: it stopped what ran (nothing), then failed.
    _log(QStringLiteral("sidetone_stopped"));
    _log(QStringLiteral("sidetone_start_failed"));
    co_return false;
  }
  co_return co_await monitor_->start(std::move(inputDeviceId), std::move(outputDeviceId), volume);
}

void DeferredSidetoneMonitor::setVolume(double volume) {
  if (monitor_) monitor_->setVolume(volume);
}

void DeferredSidetoneMonitor::stop() {
  if (monitor_) return monitor_->stop();
  _log(QStringLiteral("sidetone_stopped"));  // a stop logs also when nothing ran
}

void DeferredSidetoneMonitor::_log(const QString& line) const {
  if (log_) log_(line);
}

}  // namespace qorvel::host
