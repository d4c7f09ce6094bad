#pragma once

#include "core/models/channel.h"

#include <QList>
#include <QString>

#include <optional>

namespace qorvel {

struct VoiceRoomState;

// One member of the joined room, as the channel list shows it.
struct VoiceMemberView {
  QString identity{};
  QString name{};
  bool isLocal = false;
  bool speaking = false;
  bool muted = false;
  bool screenSharing = false;
  double audioLevel = 0;
  std::optional<QString> avatarUrl{};

  bool operator==(const VoiceMemberView&) const = default;
};

// What the channel list reads of the voice room: the room's channel, whether a session
// exists (any status but idle), whether it failed, and who is in it.
struct VoicePresence {
  std::optional<QString> channelId{};
  bool active = false;
  bool failed = false;
  QList<VoiceMemberView> participants{};

  // A voice channel whose room exists, also when it has failed: the row keeps its
  // joined look.
  bool joinedHere(const Channel& channel) const;
  // The room runs for this channel: neither idle nor failed.
  bool connectedHere(const QString& channelId) const;
  bool anyoneSharing() const;

  bool operator==(const VoicePresence&) const = default;
};

VoicePresence voicePresenceOf(const VoiceRoomState& state);

}  // namespace qorvel
