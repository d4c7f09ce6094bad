#pragma once

#include "platform/channels/messenger.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace qorvel {

struct NativeActivity {
  QString type;  // "game", "music" or "app"
  QString name;

  bool operator==(const NativeActivity&) const = default;
};

// Asks the host what the user runs. Anything but a map with a non-empty
// "type" and "name" (a failure or a missing host included) is no activity.
QCoro::Task<std::optional<NativeActivity>> detectNativeActivity(channels::Messenger* messenger);

}  // namespace qorvel
