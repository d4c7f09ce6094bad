#pragma once

#include "core/models/channel.h"
#include "platform/state/state.h"

#include <QCoroTask>

#include <optional>

namespace qorvel {

// Placeholder until the voice room is built: no room is ever open.
struct VoiceRoomState {
  std::optional<Channel> channel{};
};

class VoiceRoomController : public state::Notifier<VoiceRoomState> {
 public:
  VoiceRoomState build() override { return {}; }
  // Leaves the open room; harmless when none is open.
  QCoro::Task<void> leave() {
    ++leaveCalls;
    setState({});
    co_return;
  }
  int leaveCalls = 0;
};

extern const state::NotifierProvider<VoiceRoomController> voiceRoomProvider;

}  // namespace qorvel
