#pragma once

#include <QCoroTask>
#include <QString>

namespace qorvel::host {

// Plays the microphone back on an output device.
class SidetoneMonitor {
 public:
  virtual ~SidetoneMonitor() = default;
  // Always restarts. Empty or unknown ids mean the default device of that
  // direction. True when the monitor runs; false when it failed or did not
  // start in time. Volume is already clamped to 0..1.
  virtual QCoro::Task<bool> start(QString inputDeviceId, QString outputDeviceId, double volume) = 0;
  virtual void setVolume(double volume) = 0;
  // Harmless when nothing runs.
  virtual void stop() = 0;
};

}  // namespace qorvel::host
