#include "features/members/member_role_sheet.h"

#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "features/channels/clickable_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace qorvel {
namespace {

QLabel* styled(const QString& text, const char* style, const char* tone, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setProperty("textStyle", QString::fromLatin1(style));
  if (tone != nullptr) l->setProperty("tone", QString::fromLatin1(tone));
  return l;
}

}  // namespace

QCoro::Task<std::optional<QString>> showMemberRoleSheet(QWidget* context, CommunityMember member) {
  auto* sheet = new AppDialog;
  sheet->setObjectName(QStringLiteral("memberRoleSheet"));
  sheet->setBottomSheet(true);
  QPointer<AppDialog> guard(sheet);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(0);
  auto* header = new QWidget(body);
  auto* headerColumn = new QVBoxLayout(header);
  headerColumn->setContentsMargins(20, 4, 20, 12);
  headerColumn->setSpacing(2);
  auto* title = styled(QStringLiteral("调整 ") + member.nickname + QStringLiteral(" 的角色"), "titleMedium", nullptr, header);
  title->setObjectName(QStringLiteral("memberRoleTitle"));
  headerColumn->addWidget(title);
  headerColumn->addWidget(styled(QStringLiteral("仅创建者可任命管理员"), "bodySmall", "muted", header));
  column->addWidget(header);

  const QList<QPair<QString, QString>> choices = {{QStringLiteral("member"), QStringLiteral("成员")},
                                                  {QStringLiteral("admin"), QStringLiteral("管理员")}};
  for (const auto& [value, label] : choices) {
    const QString chosen = value;
    auto* row = new ClickableRow([guard, chosen] {
      if (guard && !guard->isClosed()) guard->finish(chosen);
    }, body);
    row->setObjectName(QStringLiteral("memberRole-") + value);
    row->setMinimumHeight(48);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(20, 8, 20, 8);
    line->addWidget(styled(label, "bodyLarge", nullptr, row), 1);
    if (member.role == value) {
      auto* check = styled(QStringLiteral("✓"), "titleMedium", "primary", row);
      check->setObjectName(QStringLiteral("memberRoleCheck"));
      line->addWidget(check);
    }
    column->addWidget(row);
  }
  sheet->setBody(body);
  co_return co_await showAppDialog<QString>(context, sheet);
}

}  // namespace qorvel
