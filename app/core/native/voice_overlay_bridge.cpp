/*
 * Sends the voice overlay's configuration, session state and member list to the host over one
 * method channel. Sizes become scale factors, positions become their enum names, and members
 * become a list of maps. Configuration and member updates ignore every channel failure, while the
 * session call reports a missing host separately.
 */
#include "core/native/voice_overlay_bridge.h"

#include "platform/channels/contracts/contracts.h"
#include "platform/channels/method_channel.h"

namespace qorvel {

namespace c = channels::contracts::voice_overlay;

double voiceOverlayScaleFor(VoiceOverlaySize size) {
  switch (size) {
    case VoiceOverlaySize::small:
      return c::kScaleSmall;
    case VoiceOverlaySize::large:
      return c::kScaleLarge;
    case VoiceOverlaySize::medium:
      // Medium, and any value outside the listed ones, falls back to the medium scale.
      break;
  }
  return c::kScaleMedium;
}

QCoro::Task<void> sendVoiceOverlayConfig(channels::Messenger* messenger, bool enabled,
                                         VoiceOverlaySize size, double opacity,
                                         VoiceOverlayPosition position) {
  const channels::ValueMap args{{c::kEnabled, enabled},
                                {c::kScale, voiceOverlayScaleFor(size)},
                                {c::kOpacity, opacity},
                                {c::kPosition, enumName(position)}};
  try {
    co_await channels::MethodChannel(messenger, c::kChannel).invoke(c::kSetConfig, args);
  } catch (const channels::ChannelFailure&) {
  }
}

QCoro::Task<bool> sendVoiceOverlaySession(channels::Messenger* messenger, bool active) {
  const channels::ValueMap args{{c::kActive, active}};
  try {
    co_await channels::MethodChannel(messenger, c::kChannel).invoke(c::kSetSession, args);
  } catch (const channels::MissingHostError&) {
    // Only a missing host gives false. Other channel failures still count as sent, so the caller
    // learns only whether a host exists.
    co_return false;
  } catch (const channels::ChannelFailure&) {
  }
  co_return true;
}

QCoro::Task<void> sendVoiceOverlayMembers(channels::Messenger* messenger,
                                          QList<VoiceOverlayMember> members) {
  channels::ValueList list;
  for (const VoiceOverlayMember& m : members) {
    // Each member's map holds the name, the speaking and muted states and the avatar URL, in the
    // order of the given list.
    list.push_back(channels::ValueMap{{c::kName, m.name},
                                      {c::kSpeaking, m.speaking},
                                      {c::kMuted, m.muted},
                                      {c::kAvatarUrl, m.avatarUrl}});
  }
  const channels::ValueMap args{{c::kMembers, std::move(list)}};
  try {
    co_await channels::MethodChannel(messenger, c::kChannel).invoke(c::kSetMembers, args);
  } catch (const channels::ChannelFailure&) {
  }
}

}  // namespace qorvel
