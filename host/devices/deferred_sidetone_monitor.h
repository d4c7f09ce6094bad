#pragma once

#include "host/channels/host_event_log.h"
#include "host/channels/sidetone_monitor.h"

#include <functional>

namespace qorvel::host {

// A sidetone monitor whose real one is taken at the first start (from the device module unless
// a maker is given). Volume and stop before that have nothing to act on; a start with no real
// monitor is false, and the next start asks again. Without a real monitor its own log lines
// stand in for the monitor's ("sidetone_stopped", and "sidetone_start_failed" for a start).
class DeferredSidetoneMonitor final : public SidetoneMonitor {
 public:
  using Maker = std::function<SidetoneMonitor*()>;
  explicit DeferredSidetoneMonitor(HostEventLog log, Maker maker = {});

  QCoro::Task<bool> start(QString inputDeviceId, QString outputDeviceId, double volume) override;
  void setVolume(double volume) override;
  void stop() override;

 private:
  void _log(const QString& line) const;

  HostEventLog log_;
  Maker maker_;
  SidetoneMonitor* monitor_ = nullptr;
};

}  // namespace qorvel::host
