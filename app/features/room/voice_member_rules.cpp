/*
 * Turns a member's role and state into what the voice room shows and allows: who may moderate
 * whom, the role chip, the tile and sheet status lines, the grid's column count, the actions
 * offered, and the question asked before each moderation action. Every function is pure and reads
 * only its arguments and the action key constants.
 */
#include "features/room/voice_member_rules.h"

namespace qorvel {

namespace {

// Any role other than these two, including an empty string, ranks 1 with ordinary members.
int rankOf(const QString& role) {
  if (role == QLatin1String("owner")) return 3;
  if (role == QLatin1String("admin")) return 2;
  return 1;
}

}  // namespace

bool canModerateVoiceTarget(const std::optional<QString>& viewerRole, const std::optional<QString>& targetRole) {
  // A target with no role, or an empty one, is never moderated, even by an owner.
  if (!targetRole || targetRole->isEmpty()) return false;
  // A missing viewer role ranks 1, so only admins and owners can act: admin over member is 2 > 1,
  // true; admin over admin is 2 > 2, false.
  return rankOf(viewerRole.value_or(QString())) > rankOf(*targetRole);
}

QString voiceRoleChipText(const std::optional<QString>& role) {
  // The named roles are checked before the empty test, so they keep their chips; any other
  // non-empty role gets the ordinary member chip.
  if (role == QStringLiteral("owner")) return QStringLiteral("频道主");
  if (role == QStringLiteral("admin")) return QStringLiteral("管理员");
  // An unknown role is not shown as the lowest one.
  if (!role || role->isEmpty()) return {};
  return QStringLiteral("成员");
}

QString voiceMemberTileStatus(const ParticipantView& member) {
  // Speaking outranks muted, which outranks sharing, so a muted member who is sharing is shown as
  // muted.
  if (member.speaking) return QStringLiteral("正在说话");
  if (member.muted) return QStringLiteral("麦克风已关闭");
  if (member.screenSharing) return QStringLiteral("正在共享");
  return QStringLiteral("在线");
}

QString voiceMemberSheetStatus(const ParticipantView& member) {
  // Only when sharing is the member's sole state does the sheet use its longer share text; any
  // other mix gives the tile's text.
  if (!member.speaking && !member.muted && member.screenSharing) return QStringLiteral("正在共享屏幕");
  return voiceMemberTileStatus(member);
}

// With kVoiceMembersWideWindow at 900, a 900-pixel window gives 3 columns and an 899-pixel one
// gives 2.
int voiceMembersGridColumns(int windowWidth) { return windowWidth >= kVoiceMembersWideWindow ? 3 : 2; }

VoiceMemberOffer voiceMemberOffer(bool canManage, const std::optional<QString>& viewerRole,
                                  const ParticipantView& member) {
  VoiceMemberOffer offer;
  // Oneself, or a viewer who cannot manage, gets nothing; otherwise moving is always offered and
  // moderation depends on rank.
  if (!canManage || member.isLocal) return offer;
  offer.move = true;
  offer.moderate = canModerateVoiceTarget(viewerRole, member.role);
  return offer;
}

std::optional<QString> voiceModerationQuestion(const QString& key, const QString& name) {
  if (key == voice_member_action::mute)
    return QStringLiteral("管理员静音 ") + name + QStringLiteral("？对方本次及重新加入时都不能发言。");
  if (key == voice_member_action::unmute)
    return QStringLiteral("解除 ") + name + QStringLiteral(" 的管理员静音？对方仍需自行开启麦克风。");
  if (key == voice_member_action::stopShare) return QStringLiteral("立即停止 ") + name + QStringLiteral(" 的屏幕共享？");
  if (key == voice_member_action::remove) return QStringLiteral("将 ") + name + QStringLiteral(" 移出当前语音频道？");
  // The move key gets no question, like any other key that is not one of the four checked above.
  return std::nullopt;
}

}  // namespace qorvel
