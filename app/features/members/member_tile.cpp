/*
 * A single member row. Its avatar, two painted text lines and menu button are built once, and
 * render fills them in at construction and again on every setMember. The subtitle's colour comes
 * from a lambda that reads activity_ when it is called, and render updates activity_ before it
 * requests a repaint. A menu pick reports the tile's member as it is at pick time, so a pick made
 * after a refresh acts on the refreshed data.
 */
#include "features/members/member_tile.h"

#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_avatar.h"
#include "design_system/widgets/app_icon_button.h"
#include "design_system/widgets/app_menu.h"
#include "features/announcements/painted_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qorvel {

namespace {
constexpr qreal kAvatarRadius = 18;
}  // namespace

MemberTile::MemberTile(CommunityMember member, QList<MemberMenuEntry> entries,
                       std::function<void(const QString&, const CommunityMember&)> onChosen, QWidget* parent)
    : QWidget(parent), member_(std::move(member)), entries_(std::move(entries)), onChosen_(std::move(onChosen)) {
  setObjectName(QStringLiteral("memberTile-") + member_.userId);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 6, 4, 6);
  row->setSpacing(12);
  avatar_ = new AppAvatar(member_.nickname, member_.avatarUrl, kAvatarRadius, std::nullopt, this);
  row->addWidget(avatar_, 0, Qt::AlignVCenter);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  name_ = new PaintedText(
      AppTheme::current().text.titleSmall.font(), [] { return AppTheme::current().colors.onSurface; }, 1, this);
  name_->setObjectName(QStringLiteral("memberName"));
  texts->addWidget(name_);
  subtitle_ = new PaintedText(
      AppTheme::current().text.bodySmall.font(),
      [this] { return activity_ ? AppTheme::current().colors.primary : AppTheme::current().colors.onSurfaceVariant; },
      1, this);
  subtitle_->setObjectName(QStringLiteral("memberSubtitle"));
  texts->addWidget(subtitle_);
  row->addLayout(texts, 1);

  // The button is always created. render hides it when there are no entries, and menuButton() then
  // reports null.
  menuButton_ = new AppIconButton(AppIconKind::moreVert, QStringLiteral("成员操作"), [this] { openMenu(); }, this);
  menuButton_->setObjectName(QStringLiteral("memberMenuButton"));
  row->addWidget(menuButton_, 0, Qt::AlignVCenter);
  render();
}

void MemberTile::setMember(CommunityMember member, QList<MemberMenuEntry> entries) {
  member_ = std::move(member);
  entries_ = std::move(entries);
  render();
}

void MemberTile::render() {
  const std::optional<QColor> dot =
      member_.online ? std::optional<QColor>(AppTheme::current().semantic.success) : std::nullopt;
  avatar_->setName(member_.nickname);
  avatar_->setImageUrl(member_.avatarUrl);
  avatar_->setStatusColor(dot);
  name_->setText(member_.nickname);
  const std::optional<QString> activity = memberActivityLabel(member_);
  // Set before the text changes, so the colour lambda sees the new value on the next paint.
  activity_ = activity.has_value();
  subtitle_->setText(activity.value_or(memberRoleLabel(member_.role)));
  // An explicit repaint, so the colour lambda is read again even if setText does not trigger a
  // repaint.
  subtitle_->update();
  menuButton_->setVisible(!entries_.isEmpty());
}

QString MemberTile::subtitle() const { return subtitle_->text(); }

QStringList MemberTile::menuLabels() const {
  QStringList labels;
  for (const MemberMenuEntry& entry : entries_) labels << entry.label;
  return labels;
}

QMenu* MemberTile::openMenu() {
  // Returns null and shows nothing when the viewer has no actions on this member.
  if (entries_.isEmpty()) return nullptr;
  QList<AppMenuItem> items;
  for (const MemberMenuEntry& entry : entries_) items.append({entry.code, entry.label});
  // The menu can outlive the tile, because a refresh may drop the tile. The weak pointer turns a
  // late pick into a no-op. Reading member_ at pick time uses the data from the last setMember.
  QPointer<MemberTile> self(this);
  return showAppMenu(menuButton_, items, [self](const QString& code) {
    if (self && self->onChosen_) self->onChosen_(code, self->member_);
  });
}

}  // namespace qorvel
