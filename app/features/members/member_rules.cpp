/*
 * Turns member data into display text and decides which management actions a viewer gets on a row.
 * Role codes are compared against the three constants, and an unknown role reads as "成员". Each
 * function depends only on its arguments, so callers can recompute the results on every refresh.
 */
#include "features/members/member_rules.h"

namespace qorvel {
namespace {

const QString kOwner = QStringLiteral("owner");
const QString kAdmin = QStringLiteral("admin");
const QString kMember = QStringLiteral("member");

}  // namespace

QString memberRoleLabel(const QString& role) {
  if (role == kOwner) return QStringLiteral("创建者");
  if (role == kAdmin) return QStringLiteral("管理员");
  return QStringLiteral("成员");
}

std::optional<QString> memberActivityLabel(const CommunityMember& member) {
  // An offline member shows no activity, even if one is still set.
  if (!member.online || !member.activityName) return std::nullopt;
  const QString name = member.activityName->trimmed();
  if (name.isEmpty()) return std::nullopt;
  // A missing type is treated like an unknown one, and only the trimmed name is shown.
  const QString type = member.activityType.value_or(QString());
  if (type == QStringLiteral("music")) return QStringLiteral("正在听 ") + name;
  if (type == QStringLiteral("game")) return QStringLiteral("正在玩 ") + name;
  if (type == QStringLiteral("app")) return QStringLiteral("正在使用 ") + name;
  return name;
}

QString memberSubtitle(const CommunityMember& member) {
  // The role label is built even when the activity wins. It has no side effects.
  return memberActivityLabel(member).value_or(memberRoleLabel(member.role));
}

QList<MemberMenuEntry> memberMenuEntries(const QString& viewerRole, const std::optional<QString>& viewerId,
                                         const CommunityMember& member) {
  const bool isOwner = viewerRole == kOwner;
  const bool canManage = isOwner || viewerRole == kAdmin;
  const bool own = viewerId.has_value() && *viewerId == member.userId;
  // The last test limits an admin to rows whose role is exactly "member". For example, an admin
  // viewing another admin gets isOwner false and a role other than kMember, so the list is empty.
  // An unrecognised role on the row blocks admins but not the owner.
  if (!canManage || own || member.role == kOwner || !(isOwner || member.role == kMember)) return {};
  QList<MemberMenuEntry> entries;
  // The role entry is offered only to the owner and always comes first, ahead of kick and ban.
  if (isOwner) entries.append({QStringLiteral("role"), QStringLiteral("调整角色")});
  entries.append({QStringLiteral("kick"), QStringLiteral("移出服务器")});
  entries.append({QStringLiteral("ban"), QStringLiteral("封禁成员")});
  return entries;
}

MemberSections splitMembersByPresence(const QList<CommunityMember>& members) {
  MemberSections sections;
  // Each member keeps its relative order within its own section.
  for (const CommunityMember& member : members) (member.online ? sections.online : sections.offline).append(member);
  return sections;
}

}  // namespace qorvel
