/*
 * Builds the bottom sheet of actions for one community and returns the code the user picks.
 * communitySheetEntries chooses the entries from the user's role, and showCommunityActionsSheet
 * turns each one into a clickable row through entryRow, adds a cancel row and awaits the dialog.
 * Every row holds a QPointer to the dialog, so a click that comes after the dialog was destroyed
 * or closed does nothing.
 */
#include "features/channels/actions/community_actions_sheet.h"

#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/overlay/app_sheet.h"
#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/styled_label.h"
#include "features/channels/clickable_row.h"
#include "features/channels/workspace_selection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace qorvel {
namespace {

// Roles are compared as exact strings; any other role, the empty one included, is treated as a
// plain member.
const QString kOwner = QStringLiteral("owner");
const QString kAdmin = QStringLiteral("admin");

// One row: a 22-pixel icon tinted for the parent's device pixel ratio, the label, and a muted
// subtitle only when one is given; danger turns the icon and label to the error colour. The tint
// reads parent, so parent must not be null.
ClickableRow* entryRow(AppIconKind icon, const QString& label, const QString& subtitle, bool danger,
                       std::function<void()> onClick, QWidget* parent) {
  auto* row = new ClickableRow(std::move(onClick), parent);
  row->setMinimumHeight(52);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(20, 8, 20, 8);
  line->setSpacing(16);
  const ElementColors colors = elementColors(parent);
  auto* glyph = new QLabel(row);
  glyph->setPixmap(tintedPixmap(appIcon(icon), 22, danger ? colors.error : colors.onSurfaceVariant,
                                parent->devicePixelRatioF()));
  line->addWidget(glyph, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(styledLabel(label, "bodyLarge", danger ? "error" : nullptr, row));
  if (!subtitle.isEmpty()) texts->addWidget(styledLabel(subtitle, "bodySmall", "muted", row));
  line->addLayout(texts, 1);
  return row;
}

}  // namespace

// Invite always comes first; owner and admin add rename, avatar and voice; the last entry depends
// on ownership. For example "admin" gives invite, rename, avatar, voice, leave, and "owner" gives
// the same first four then delete.
QList<CommunitySheetEntry> communitySheetEntries(const QString& role) {
  QList<CommunitySheetEntry> entries;
  entries.append({QStringLiteral("invite"), QStringLiteral("邀请成员"), QStringLiteral("查看频道码与邀请链接"),
                  AppIconKind::share});
  if (role == kOwner || role == kAdmin) {
    entries.append({QStringLiteral("rename"), QStringLiteral("修改服务器名称"), {}, AppIconKind::settings});
    entries.append({QStringLiteral("avatar"), QStringLiteral("更换服务器头像"), {}, AppIconKind::image});
    entries.append({QStringLiteral("voice"), QStringLiteral("新建语音频道"), {}, AppIconKind::soundWave});
  }
  // Exactly one of leave or delete closes the list, so an owner can only dissolve and never leave.
  if (role != kOwner)
    entries.append({QStringLiteral("leave"), QStringLiteral("退出服务器"), {}, AppIconKind::arrowBack, true});
  else
    entries.append({QStringLiteral("delete"), QStringLiteral("解散私人服务器"), {}, AppIconKind::warning, true});
  return entries;
}

QString communitySheetSubtitle(const QString& role) {
  return role == kOwner ? QStringLiteral("我创建的私人服务器") : QStringLiteral("已加入的私人服务器");
}

QCoro::Task<std::optional<QString>> showCommunityActionsSheet(QWidget* context, CommunitySummary community) {
  const AppSheet sheet = makeAppSheet(QStringLiteral("communityActionsSheet"), community.name,
                                      communitySheetSubtitle(community.role));
  sheet.title->setObjectName(QStringLiteral("communitySheetName"));
  sheet.subtitle->setObjectName(QStringLiteral("communitySheetKind"));
  QPointer<AppDialog> guard(sheet.dialog);
  for (const CommunitySheetEntry& entry : communitySheetEntries(community.role)) {
    // Copied so the lambda keeps its own code after the loop's entry goes out of scope.
    const QString code = entry.code;
    // The isClosed check keeps a second click from finishing a dialog that has already closed.
    auto* row = entryRow(entry.icon, entry.label, entry.subtitle, entry.danger, [guard, code] {
      if (guard && !guard->isClosed()) guard->finish(code);
    }, sheet.body);
    row->setObjectName(QStringLiteral("communitySheet-") + code);
    sheet.rows->addWidget(row);
  }
  // Cancel dismisses instead of finishing, which makes the awaited result empty.
  auto* cancel = entryRow(AppIconKind::close, QStringLiteral("取消"), {}, false, [guard] {
    if (guard) guard->dismiss();
  }, sheet.body);
  cancel->setObjectName(QStringLiteral("communitySheet-cancel"));
  sheet.rows->addWidget(cancel);
  sheet.dialog->setBody(sheet.body);
  AppDialog* dialog = sheet.dialog;
  // Yields the code passed to finish, or nullopt when the dialog was dismissed.
  co_return co_await showAppDialog<QString>(context, dialog);
}

}  // namespace qorvel
