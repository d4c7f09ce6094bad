#pragma once

#include "platform/channels/messenger.h"

#include <QCoroTask>

#include <optional>

namespace qorvel {

// Sends "setTitleBarTheme". A missing host (or none at all) is ignored; any other failure
// propagates.
QCoro::Task<void> setNativeTitleBarTheme(channels::Messenger* messenger, bool dark);

// Tells the host the theme's brightness whenever it differs from the last
// value sent, without waiting; failures other than a missing host go to the
// error log.
class TitleBarThemeSync {
 public:
  explicit TitleBarThemeSync(channels::Messenger* messenger) : messenger_(messenger) {}

  void sync(bool dark);

 private:
  channels::Messenger* messenger_;
  std::optional<bool> lastSent_;
};

}  // namespace qorvel
