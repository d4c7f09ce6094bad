/*
 * Drives the host's microphone monitor through a serial queue so that start and stop calls never
 * overlap. The bridge remembers whether the monitor runs and on which devices. A repeated start on
 * the same devices therefore only sends a volume change, while any other start first stops the
 * monitor. The device ids are cleared whenever a start fails or a stop is issued.
 */
#include "core/native/sidetone_bridge.h"

#include "platform/channels/contracts/contracts.h"
#include "platform/channels/method_channel.h"

#include <QtGlobal>

namespace qorvel {

namespace c = channels::contracts::sidetone;

SidetoneBridge::SidetoneBridge(channels::Messenger* messenger) : messenger_(messenger) {}

QCoro::Task<void> SidetoneBridge::startSidetone(std::optional<QString> inputDeviceId,
                                                std::optional<QString> outputDeviceId,
                                                double volume) {
  // An absent id becomes empty text, so nullopt and an empty id count as the same device choice
  // when compared later.
  QString input = inputDeviceId.value_or(QString());
  QString output = outputDeviceId.value_or(QString());
  return queue_.run([this, input, output, volume] { return startTask(input, output, volume); });
}

QCoro::Task<void> SidetoneBridge::stopSidetone() {
  return queue_.run([this] { return stopSteps(); });
}

QCoro::Task<void> SidetoneBridge::startTask(QString input, QString output, double volume) {
  volume = qBound(c::kMinVolume, volume, c::kMaxVolume);
  lastVolume_ = volume;
  const channels::MethodChannel channel(messenger_, c::kChannel);
  if (running_ && inputId_ == input && outputId_ == output) {
    const channels::ValueMap args{{c::kVolume, volume}};
    try {
      co_await channel.invoke(c::kSetVolume, args);
    } catch (const channels::ChannelFailure&) {
    }
    co_return;
  }
  co_await stopSteps();
  inputId_ = input;
  outputId_ = output;
  const channels::ValueMap args{
      {c::kInputDeviceId, input}, {c::kOutputDeviceId, output}, {c::kVolume, volume}};
  try {
    const channels::Value reply = co_await channel.invoke(c::kStart, args);
    const bool* started = reply.ifBool();
    // Only a boolean true reply marks the monitor running. Otherwise the ids are cleared below, so
    // the next start with the same devices sends a full start again.
    running_ = started && *started;
  } catch (const channels::ChannelFailure&) {
    running_ = false;
  }
  if (!running_) {
    inputId_.reset();
    outputId_.reset();
  }
}

QCoro::Task<void> SidetoneBridge::stopSteps() {
  running_ = false;
  inputId_.reset();
  outputId_.reset();
  try {
    co_await channels::MethodChannel(messenger_, c::kChannel).invoke(c::kStop);
  } catch (const channels::ChannelFailure&) {
  }
}

}  // namespace qorvel
