#pragma once

#include "platform/state/state.h"

namespace qorvel {

// True while the room page is shown: the global voice bar hides itself then.
class HideGlobalVoiceBarController : public state::Notifier<bool> {
 public:
  bool build() override { return false; }
  void set(bool hidden) {
    if (hidden != state()) setState(hidden);
  }
};

extern const state::NotifierProvider<HideGlobalVoiceBarController> hideGlobalVoiceBarProvider;

}  // namespace qorvel
