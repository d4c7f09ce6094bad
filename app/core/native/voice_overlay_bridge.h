#pragma once

#include "core/preferences/setting_enums.h"
#include "platform/channels/messenger.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace qorvel {

// One overlay row as the application sends it.
struct VoiceOverlayMember {
  QString name;
  bool speaking = false;
  bool muted = false;
  QString avatarUrl;  // absolute, or empty

  bool operator==(const VoiceOverlayMember&) const = default;
};

// The scale the host receives for an overlay size.
double voiceOverlayScaleFor(VoiceOverlaySize size);

// "setConfig"; failures are ignored.
QCoro::Task<void> sendVoiceOverlayConfig(channels::Messenger* messenger, bool enabled,
                                         VoiceOverlaySize size, double opacity,
                                         VoiceOverlayPosition position);
// "setSession". False only when the host lacks the channel, which ends the
// caller's push; other failures are ignored (true).
QCoro::Task<bool> sendVoiceOverlaySession(channels::Messenger* messenger, bool active);
// "setMembers" in the given order; failures are ignored.
QCoro::Task<void> sendVoiceOverlayMembers(channels::Messenger* messenger,
                                          QList<VoiceOverlayMember> members);

}  // namespace qorvel
