#pragma once

#include "core/native/voice_overlay_sync.h"
#include "platform/state/state.h"

#include <memory>

namespace qorvel {

struct VoiceRoomState;

// What the overlay shows of a voice room state.
VoiceOverlayRoom voiceOverlayRoomFrom(const VoiceRoomState& state);

// Created on first read, it follows the voice room and the overlay preferences
// for as long as it lives; the root keeps it for the whole run.
extern const state::Provider<std::shared_ptr<VoiceOverlaySync>> voiceOverlaySyncProvider;

}  // namespace qorvel
