#include "core/native/sidetone_bridge.h"

#include "platform/channels/contracts/contracts.h"
#include "platform/channels/method_channel.h"

#include <QtGlobal>

namespace qorvel {

namespace c = channels::contracts::sidetone;

SidetoneBridge::SidetoneBridge(channels::Messenger* messenger) : _messenger(messenger) {}

QCoro::Task<void> SidetoneBridge::startSidetone(std::optional<QString> inputDeviceId,
                                                std::optional<QString> outputDeviceId,
                                                double volume) {
  QString input = inputDeviceId.value_or(QString());
  QString output = outputDeviceId.value_or(QString());
  return _queue.run([this, input, output, volume] { return startTask(input, output, volume); });
}

QCoro::Task<void> SidetoneBridge::stopSidetone() {
  return _queue.run([this] { return stopSteps(); });
}

QCoro::Task<void> SidetoneBridge::startTask(QString input, QString output, double volume) {
  volume = qBound(c::kMinVolume, volume, c::kMaxVolume);
  _lastVolume = volume;
  const channels::MethodChannel channel(_messenger, c::kChannel);
  if (_running && _inputId == input && _outputId == output) {
    const channels::ValueMap args{{c::kVolume, volume}};
    try {
      co_await channel.invoke(c::kSetVolume, args);
    } catch (const channels::ChannelFailure&) {
    }
    co_return;
  }
  co_await stopSteps();
  _inputId = input;
  _outputId = output;
  const channels::ValueMap args{
      {c::kInputDeviceId, input}, {c::kOutputDeviceId, output}, {c::kVolume, volume}};
  try {
    const channels::Value reply = co_await channel.invoke(c::kStart, args);
    const bool* started = reply.ifBool();
    _running = started && *started;
  } catch (const channels::ChannelFailure&) {
    _running = false;
  }
  if (!_running) {
    _inputId.reset();
    _outputId.reset();
  }
}

QCoro::Task<void> SidetoneBridge::stopSteps() {
  _running = false;
  _inputId.reset();
  _outputId.reset();
  try {
    co_await channels::MethodChannel(_messenger, c::kChannel).invoke(c::kStop);
  } catch (const channels::ChannelFailure&) {
  }
}

}  // namespace qorvel
