#pragma once

#include "core/native/serial_queue.h"
#include "platform/channels/messenger.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace qorvel {

// The host's microphone monitor, reached through one queue: a call starts
// only when the previous one has finished. One per process.
class SidetoneBridge {
 public:
  explicit SidetoneBridge(channels::Messenger* messenger);

  // Starts the monitor, or only changes its volume when it already runs on
  // the same two devices. A missing id means the default device. Never fails.
  QCoro::Task<void> startSidetone(std::optional<QString> inputDeviceId,
                                  std::optional<QString> outputDeviceId, double volume);
  // Never fails.
  QCoro::Task<void> stopSidetone();

  bool running() const { return running_; }
  double lastVolume() const { return lastVolume_; }

 private:
  QCoro::Task<void> startTask(QString input, QString output, double volume);
  QCoro::Task<void> stopSteps();

  channels::Messenger* messenger_;
  SerialQueue queue_;
  bool running_ = false;
  std::optional<QString> inputId_;
  std::optional<QString> outputId_;
  double lastVolume_ = 0.0;
};

}  // namespace qorvel
