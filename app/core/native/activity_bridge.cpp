/*
 * Asks the host over a method channel what the user is running. A map reply becomes an activity;
 * any other outcome becomes nullopt.
 */
#include "core/native/activity_bridge.h"

#include "platform/channels/contracts/contracts.h"
#include "platform/channels/method_channel.h"

namespace qorvel {

namespace c = channels::contracts::activity;

QCoro::Task<std::optional<NativeActivity>> detectNativeActivity(channels::Messenger* messenger) {
  channels::Value reply;
  try {
    // Any channel failure, including a missing host, means no activity rather than an error.
    reply = co_await channels::MethodChannel(messenger, c::kChannel).invoke(c::kDetect);
  } catch (const channels::ChannelFailure&) {
    co_return std::nullopt;
  }
  if (!reply.isMap()) co_return std::nullopt;
  const auto text = [&](const QString& key) {
    const channels::Value* v = reply.find(key);
    // A key that is absent or not a string gives empty text, which the check below rejects.
    return v && v->ifString() ? *v->ifString() : QString();
  };
  NativeActivity activity{text(c::kType), text(c::kName)};
  if (activity.type.isEmpty() || activity.name.isEmpty()) co_return std::nullopt;
  co_return activity;
}

}  // namespace qorvel
