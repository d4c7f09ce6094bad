#pragma once

#include "core/models/community_member.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace qorvel {

// The owner's role choice for a member: "成员" ("member") or "管理员" ("admin"), the current
// one checked. The chosen value, or nothing when the sheet is dismissed.
QCoro::Task<std::optional<QString>> showMemberRoleSheet(QWidget* context, CommunityMember member);

}  // namespace qorvel
