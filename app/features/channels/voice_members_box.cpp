/*
 * Builds the voice member rows shown under a joined channel and the box that lists them. Each
 * SidebarVoiceMember paints its row itself: an avatar on the left, a microphone icon on the right,
 * an optional screen-share icon, the elided name, and a speaking bar that fades in 80 ms.
 * VoiceMembersBox asks voiceMembersOverflow how many rows to show and what "more" text to print.
 * It reuses rows by identity, so a speaking or level tick only updates existing rows.
 */
#include "features/channels/voice_members_box.h"

#include "design_system/theme/app_theme.h"
#include "design_system/theme/app_typography.h"
#include "design_system/widgets/app_avatar.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/speaking_mic_icon.h"
#include "features/channels/channel_list_rules.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qorvel {

namespace {

constexpr int kRowHeight = 28;
constexpr int kAvatarRadius = 10;
constexpr int kMicSize = 14;

}  // namespace

SidebarVoiceMember::SidebarVoiceMember(const VoiceMemberView& member, QWidget* parent)
    : QWidget(parent), member_(member) {
  avatar_ = new AppAvatar(member.name, member.avatarUrl, kAvatarRadius, std::nullopt, this);
  mic_ = new SpeakingMicIcon(!member.muted, member.audioLevel, kMicSize, std::nullopt, this);
  // The bar starts at its final opacity, so a new row does not fade in.
  barShown_ = member.speaking ? 1 : 0;
  bar_.setDuration(80);
  connect(&bar_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    barShown_ = v.toDouble();
    // Only the 4-pixel strip holding the bar is repainted on each animation step.
    update(QRect(0, 0, 4, height()));
  });
  applyMic();
  setMinimumHeight(kRowHeight);
}

QString SidebarVoiceMember::shownName() const {
  return member_.isLocal ? member_.name + QStringLiteral("（我）") : member_.name;
}

void SidebarVoiceMember::setMember(const VoiceMemberView& member) {
  // std::exchange stores the new member and returns the old one, so each field can be compared.
  const VoiceMemberView before = std::exchange(member_, member);
  if (before.name != member.name) avatar_->setName(member.name);
  if (before.avatarUrl != member.avatarUrl) avatar_->setImageUrl(member.avatarUrl);
  applyMic();
  if (before.speaking != member.speaking) {
    bar_.stop();
    // Starting from barShown_ lets a fade that is cut short reverse from its current opacity.
    bar_.setStartValue(barShown_);
    bar_.setEndValue(member.speaking ? 1.0 : 0.0);
    bar_.start();
  }
  // A change in audioLevel alone causes no repaint of the row; applyMic passes the level to the
  // microphone icon.
  if (before.name != member.name || before.speaking != member.speaking ||
      before.muted != member.muted || before.screenSharing != member.screenSharing ||
      before.isLocal != member.isLocal) {
    update();
  }
}

void SidebarVoiceMember::applyMic() {
  mic_->setMicOn(!member_.muted);
  mic_->setColor(member_.muted ? elementColors(this).error : elementTheme(this).semantic.speaking);
  mic_->setLevel(member_.audioLevel);
  // The icon shows only while muted (in the error colour) or speaking.
  mic_->setVisible(member_.muted || member_.speaking);
}

QSize SidebarVoiceMember::sizeHint() const { return {160, kRowHeight}; }

void SidebarVoiceMember::resizeEvent(QResizeEvent*) { placeChildren(); }

void SidebarVoiceMember::placeChildren() {
  // Centres the 20-pixel avatar; in a 28-pixel row y is 4.
  const int y = (height() - 2 * kAvatarRadius) / 2;
  avatar_->setGeometry(8, y, 2 * kAvatarRadius, 2 * kAvatarRadius);
  mic_->setGeometry(width() - kMicSize - 6, (height() - kMicSize) / 2, kMicSize, kMicSize);
}

void SidebarVoiceMember::paintEvent(QPaintEvent*) {
  const ElementColors c = elementColors(this);
  const AppTheme& theme = elementTheme(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (barShown_ > 0) {
    QColor bar = theme.semantic.speaking;
    bar.setAlphaF(barShown_);
    p.setPen(Qt::NoPen);
    p.setBrush(bar);
    p.drawRoundedRect(QRectF(0, 5, 2.5, height() - 10), 1.25, 1.25);
  }
  int right = width() - 6;
  // The text's right edge moves left for each icon shown. In a 160-wide row it is 154, then 134
  // with the microphone, then 114 with screen share as well.
  if (mic_->isVisible()) right -= kMicSize + 6;
  if (member_.screenSharing) {
    paintAppIcon(p, AppIconKind::screenShare, QRectF(right - 14, (height() - 14) / 2.0, 14, 14),
                 theme.colors.primary);
    right -= 14 + 6;
  }
  QFont font = appMonoFont(12, member_.speaking ? 700 : 400);
  p.setFont(font);
  QColor text = c.onSurface;
  if (member_.muted) text = c.onSurfaceVariant;
  p.setPen(text);
  const int left = 8 + 2 * kAvatarRadius + 8;
  // qMax keeps the text box from getting a negative width in a very narrow row.
  const QRect box(left, 0, qMax(0, right - left), height());
  p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetrics(font).elidedText(shownName(), Qt::ElideRight, box.width()));
}

VoiceMembersBox::VoiceMembersBox(QWidget* parent) : QWidget(parent) {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(28, 2, 4, 4);
  layout_->setSpacing(0);
  more_ = new QLabel(this);
  more_->setObjectName(QStringLiteral("voiceMembersMore"));
  more_->setProperty("tone", "muted");
  more_->setFont(appMonoFont(12, 400));
  more_->setContentsMargins(36, 2, 0, 2);
  more_->hide();
  layout_->addWidget(more_);
}

QString VoiceMembersBox::moreText() const { return more_->isHidden() ? QString() : more_->text(); }

void VoiceMembersBox::setMembers(const QList<VoiceMemberView>& members) {
  const VoiceMembersOverflow overflow = voiceMembersOverflow(int(members.size()));
  // If the shown rows already have the same identities in the same order, each is updated in place
  // and the layout is left alone.
  bool sameRows = rows_.size() == overflow.shown;
  for (int i = 0; sameRows && i < overflow.shown; ++i)
    sameRows = rows_[i]->member().identity == members[i].identity;
  if (sameRows) {
    for (int i = 0; i < overflow.shown; ++i) rows_[i]->setMember(members[i]);
  } else {
    // Keep the rows of people still present; make the others.
    QList<SidebarVoiceMember*> next;
    for (int i = 0; i < overflow.shown; ++i) {
      SidebarVoiceMember* row = nullptr;
      for (int j = 0; j < rows_.size(); ++j) {
        // Rows already taken are set to null, so when identities repeat each row is claimed once
        // and the next duplicate gets a new row.
        if (rows_[j] && rows_[j]->member().identity == members[i].identity) {
          row = std::exchange(rows_[j], nullptr);
          break;
        }
      }
      if (row) {
        row->setMember(members[i]);
      } else {
        row = new SidebarVoiceMember(members[i], this);
      }
      next.append(row);
    }
    for (SidebarVoiceMember* gone : rows_) {
      // Rows of members no longer shown are deleted later, outside any event they may be handling.
      if (gone) gone->deleteLater();
    }
    rows_ = next;
    for (int i = 0; i < rows_.size(); ++i) {
      layout_->removeWidget(rows_[i]);
      // Removing and reinserting at index i puts the rows in the new order, ahead of the "more"
      // label, which stays last.
      layout_->insertWidget(i, rows_[i]);
      rows_[i]->show();
    }
  }
  if (overflow.moreText) {
    more_->setText(*overflow.moreText);
    more_->show();
  } else {
    more_->hide();
  }
}

}  // namespace qorvel
