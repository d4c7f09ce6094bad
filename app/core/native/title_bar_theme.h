#pragma once

#include "platform/channels/messenger.h"

#include <QCoroTask>

#include <optional>

namespace qorvel {

// Sends "setTitleBarTheme". A missing host is ignored; any other failure
// propagates.
QCoro::Task<void> setNativeTitleBarTheme(channels::Messenger* messenger, bool dark);

// Tells the host the theme's brightness whenever it differs from the last
// value sent, without waiting; failures other than a missing host go to the
// error log.
class TitleBarThemeSync {
 public:
  explicit TitleBarThemeSync(channels::Messenger* messenger) : _messenger(messenger) {}

  void sync(bool dark);

 private:
  channels::Messenger* _messenger;
  std::optional<bool> _lastSent;
};

}  // namespace qorvel
