#pragma once

#include "design_system/widgets/app_icons.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace qorvel {

struct CommunitySummary;

// One entry of the community actions sheet.
struct CommunitySheetEntry {
  QString code;  // "invite", "rename", "avatar", "voice", "leave", "delete"
  QString label;
  QString subtitle;  // empty when none
  AppIconKind icon;
  bool danger = false;
};

// The sheet's entries for the user's role, top to bottom ("取消" not included).
QList<CommunitySheetEntry> communitySheetEntries(const QString& role);

// "我创建的私人服务器" for the owner, else "已加入的私人服务器".
QString communitySheetSubtitle(const QString& role);

// The modal sheet from the bottom with the community's actions; the chosen code, or
// nothing for "取消", a click outside and Escape.
QCoro::Task<std::optional<QString>> showCommunityActionsSheet(QWidget* context, CommunitySummary community);

}  // namespace qorvel
