#pragma once

#include "features/room/participant_view.h"

#include <QString>

#include <optional>

namespace qorvel {

// Who may mute, stop or remove whom in a voice room: only someone of a higher community rank
// ("owner" over "admin" over anyone else); nobody acts on a member without a known role.
bool canModerateVoiceTarget(const std::optional<QString>& viewerRole, const std::optional<QString>& targetRole);

// The role chip of the member sheet; empty (no chip) when the role is unknown.
QString voiceRoleChipText(const std::optional<QString>& role);

// The status line of a member's tile, and of the member sheet (which names the share in full).
QString voiceMemberTileStatus(const ParticipantView& member);
QString voiceMemberSheetStatus(const ParticipantView& member);

// The members grid has three columns in a window this wide, else two.
constexpr int kVoiceMembersWideWindow = 900;
int voiceMembersGridColumns(int windowWidth);

// What the member sheet offers a manager for one member.
struct VoiceMemberOffer {
  bool moderate = false;  // mute, unmute, stop the share, remove
  bool move = false;
};
VoiceMemberOffer voiceMemberOffer(bool canManage, const std::optional<QString>& viewerRole,
                                  const ParticipantView& member);

// The keys of the sheet's actions.
namespace voice_member_action {
inline const QString mute = QStringLiteral("mute");
inline const QString unmute = QStringLiteral("unmute");
inline const QString stopShare = QStringLiteral("stop-share");
inline const QString move = QStringLiteral("move");
inline const QString remove = QStringLiteral("remove");
}  // namespace voice_member_action

// The question asked before a moderation action; none for a key that is not one.
std::optional<QString> voiceModerationQuestion(const QString& key, const QString& name);

}  // namespace qorvel
