#pragma once

#include "core/models/community_member.h"

#include <QList>
#include <QString>

#include <optional>

namespace qorvel {

// The role text shown for a role: "创建者", "管理员", else "成员".
QString memberRoleLabel(const QString& role);

// What an online member is doing ("正在玩 ..."), or nothing when offline or without a
// name that is more than blanks.
std::optional<QString> memberActivityLabel(const CommunityMember& member);

// The line under a member's name: the activity, else the role label.
QString memberSubtitle(const CommunityMember& member);

struct MemberMenuEntry {
  QString code;  // "role", "kick", "ban"
  QString label;
};

// The member menu's entries for the viewer. Empty when the viewer may not manage this row:
// nobody manages the owner or themselves (`viewerId` null: no row is the viewer's), an
// admin manages members only, a member nobody; only the owner changes roles.
QList<MemberMenuEntry> memberMenuEntries(const QString& viewerRole, const std::optional<QString>& viewerId,
                                         const CommunityMember& member);

// The online and the offline members, each in the order the server sent.
struct MemberSections {
  QList<CommunityMember> online;
  QList<CommunityMember> offline;
};
MemberSections splitMembersByPresence(const QList<CommunityMember>& members);

}  // namespace qorvel
