#include "core/native/title_bar_theme.h"

#include "base/async/detached.h"
#include "platform/channels/contracts/contracts.h"
#include "platform/channels/method_channel.h"

namespace qorvel {

namespace c = channels::contracts::window_style;

QCoro::Task<void> setNativeTitleBarTheme(channels::Messenger* messenger, bool dark) {
  if (!messenger) co_return;  // no host at all
  try {
    co_await channels::MethodChannel(messenger, c::kChannel).invoke(c::kSetTitleBarTheme, dark);
  } catch (const channels::MissingHostError&) {
    // Running without a host (tests, other shells): nothing to colour.
  }
}

void TitleBarThemeSync::sync(bool dark) {
  if (lastSent_ == dark) return;
  lastSent_ = dark;
  detached(setNativeTitleBarTheme(messenger_, dark), "title bar theme");
}

}  // namespace qorvel
