/*
 * Builds a role sheet with one tappable row per role code, "member" and "admin", checks the row
 * that matches the member's current role, and awaits the dialog. Each row finishes the dialog with
 * its own code, and the caller gets back whatever showAppDialog yields for that dialog.
 */
#include "features/members/member_role_sheet.h"

#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/overlay/app_sheet.h"
#include "design_system/widgets/styled_label.h"
#include "features/channels/clickable_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace qorvel {

QCoro::Task<std::optional<QString>> showMemberRoleSheet(QWidget* context, CommunityMember member) {
  const AppSheet sheet = makeAppSheet(QStringLiteral("memberRoleSheet"),
                                      QStringLiteral("调整 ") + member.nickname + QStringLiteral(" 的角色"),
                                      QStringLiteral("仅创建者可任命管理员"));
  sheet.title->setObjectName(QStringLiteral("memberRoleTitle"));
  // A row callback may fire after the dialog is gone. The guard makes it do nothing then, and the
  // isClosed test keeps a second tap from finishing a closed dialog.
  QPointer<AppDialog> guard(sheet.dialog);
  const QList<QPair<QString, QString>> choices = {{QStringLiteral("member"), QStringLiteral("成员")},
                                                  {QStringLiteral("admin"), QStringLiteral("管理员")}};
  for (const auto& [value, label] : choices) {
    // A named copy, because a structured binding cannot be captured by a lambda before C++20.
    const QString chosen = value;
    auto* row = new ClickableRow([guard, chosen] {
      if (guard && !guard->isClosed()) guard->finish(chosen);
    }, sheet.body);
    row->setObjectName(QStringLiteral("memberRole-") + value);
    row->setMinimumHeight(48);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(20, 8, 20, 8);
    line->addWidget(styledLabel(label, "bodyLarge", nullptr, row), 1);
    // The test compares raw role codes, so a member whose role is neither code, such as "owner",
    // gets no check on any row.
    if (member.role == value) {
      auto* check = styledLabel(QStringLiteral("✓"), "titleMedium", "primary", row);
      check->setObjectName(QStringLiteral("memberRoleCheck"));
      line->addWidget(check);
    }
    sheet.rows->addWidget(row);
  }
  sheet.dialog->setBody(sheet.body);
  AppDialog* dialog = sheet.dialog;
  co_return co_await showAppDialog<QString>(context, dialog);
}

}  // namespace qorvel
