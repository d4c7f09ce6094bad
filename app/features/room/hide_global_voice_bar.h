#pragma once

#include "platform/state/state.h"

#include <QSet>

namespace qorvel {

// True while any holder asks for it: a page that shows the voice controls itself (the room
// page, the workspace with its voice card) holds it while it is shown, and the global voice
// bar hides itself then. Holders are counted, so a page replaced by another of its kind
// releasing late does not bring the bar back over the new one.
class HideGlobalVoiceBarController : public state::Notifier<bool> {
 public:
  bool build() override { return false; }
  void hold(const void* holder, bool hidden) {
    if (hidden) holders_.insert(holder);
    else holders_.remove(holder);
    if (!holders_.isEmpty() != state()) setState(!holders_.isEmpty());
  }

 private:
  QSet<const void*> holders_;
};

extern const state::NotifierProvider<HideGlobalVoiceBarController> hideGlobalVoiceBarProvider;

}  // namespace qorvel
