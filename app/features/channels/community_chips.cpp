/*
 * Draws the mobile layout's community chips and builds the scrolling row that holds them.
 * MobileCommunityHeader reads the list and the selection from WorkspaceController. A listChanged
 * signal throws away the chips box and builds one chip per community. A selectionChanged signal
 * only calls setSelected on the existing chips, which are matched by object name. A chip's tap
 * asks the workspace to select its community and its long press opens that community's actions, so
 * a chip never changes its own selection.
 */
#include "features/channels/community_chips.h"

#include "design_system/theme/app_theme.h"
#include "design_system/theme/color_utils.h"
#include "design_system/widgets/app_avatar.h"
#include "design_system/widgets/app_icon_button.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/avatar_initial.h"
#include "features/channels/actions/community_actions.h"
#include "features/channels/channel_pane.h"
#include "features/channels/workspace_controller.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace qorvel {
namespace {

// The chip's height and the unselected circle's diameter; half of it is both the pill's corner
// radius and the picture's radius.
constexpr int kChipHeight = 32;
// Caps the name's width in the selected pill; longer names are elided in paintEvent.
constexpr int kNameMaxWidth = 96;

QFont chipFont() { return appMonoFont(13); }

}  // namespace

CommunityChip::CommunityChip(const CommunitySummary& community, bool selected, std::function<void()> onTap,
                             std::function<void()> onLongPress, QWidget* parent)
    : LongPressButton(std::move(onTap), std::move(onLongPress), parent),
      name_(community.name),
      initial_(avatarInitial(community.name)),
      avatarUrl_(community.avatarUrl),
      selected_(selected) {
  // restyle finds a chip by this name, so it must stay "chip-" followed by the community id.
  setObjectName(QStringLiteral("chip-") + community.id);
  setToolTip(name_);
  setAccessibleName(QStringLiteral("服务器：") + name_);
  setCheckable(true);
  setChecked(selected);
  // A checkable button flips its checked state on each click; this puts it back to selected_, so
  // the checked state changes only when the workspace reports a new selection through setSelected.
  connect(this, &QAbstractButton::clicked, this, [this] { setChecked(selected_); });
  showPicture();
  // Fixed to the hint so the row's layout cannot stretch or squeeze the chip; setSelected
  // refreshes it when the shape changes.
  setFixedSize(sizeHint());
}

void CommunityChip::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  setChecked(selected);
  // The picture is settled before the size, since the pill hides the picture and is wider than the
  // circle.
  showPicture();
  setFixedSize(sizeHint());
  update();
}

// The picture shows on the circle only; the selected pill draws its name.
void CommunityChip::showPicture() {
  // The picture widget is made on first need and then kept, only hidden or shown, so switching
  // selection does not load it again; without an image address the circle paints the initial
  // instead.
  const bool wanted = !selected_ && avatarUrl_ && avatarHasImage(*avatarUrl_);
  if (wanted && picture_ == nullptr) {
    picture_ = new AppAvatar(name_, avatarUrl_, kChipHeight / 2.0, std::nullopt, this);
    // Mouse events pass through to the chip, so a press on the picture still taps or long-presses
    // it.
    picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture_->setGeometry(0, 0, kChipHeight, kChipHeight);
  }
  if (picture_ != nullptr) picture_->setVisible(wanted);
}

QSize CommunityChip::sizeHint() const {
  if (!selected_) return {kChipHeight, kChipHeight};
  const int text = qMin(kNameMaxWidth, QFontMetrics(chipFont()).horizontalAdvance(name_));
  // From the left: 12 padding, 16 icon, 6 gap, the text, 2 slack and 14 padding, the same offsets
  // paintEvent uses. A 50 px name gives 100; a 200 px name is capped at 96 and gives 146.
  return {12 + 16 + 6 + text + 2 + 14, kChipHeight};  // 2: elision needs a pixel of slack
}

void CommunityChip::paintEvent(QPaintEvent*) {
  const AppTheme& theme = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Inset half a pixel so the 1 px outline falls on whole pixels and is not cut off at the edges.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (selected_) {
    p.setPen(QPen(theme.colors.primary, 1));
    p.setBrush(withAlpha(theme.colors.primary, 0.14));
    p.drawRoundedRect(box, kChipHeight / 2.0, kChipHeight / 2.0);
    paintAppIcon(p, AppIconKind::house, QRectF(12, 8, 16, 16), theme.colors.primary);
    p.setFont(chipFont());
    p.setPen(theme.colors.primary);
    // Starts at 34, after the 12 px padding, the icon and the 6 px gap, and leaves the 14 px right
    // padding.
    const QRectF textBox(34, 0, width() - 34 - 14, height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(chipFont()).elidedText(name_, Qt::ElideRight, int(textBox.width())));
    return;
  }
  // Unselected: a circle with the initial; when the picture widget is shown it sits over this
  // circle.
  p.setPen(QPen(theme.line, 1));
  p.setBrush(theme.surfaces.panel);
  p.drawEllipse(box);
  QFont font = p.font();
  font.setPixelSize(13);
  font.setWeight(QFont::Bold);
  p.setFont(font);
  p.setPen(theme.colors.onSurface);
  p.drawText(box, Qt::AlignCenter, initial_);
}

MobileCommunityHeader::MobileCommunityHeader(WorkspaceController& workspace, CommunityActions& actions,
                                             QWidget* parent)
    : QFrame(parent), workspace_(workspace), actions_(actions) {
  setObjectName(QStringLiteral("MobileCommunityHeader"));
  setFixedHeight(48);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* holder = new QWidget(scroll);
  row_ = new QHBoxLayout(holder);
  row_->setContentsMargins(12, 0, 12, 0);
  row_->setSpacing(8);
  join_ = new AppIconButton(AppIconKind::add, QStringLiteral("通过频道码加入"), [this] { actions_.joinCommunity(); },
                            holder);
  join_->setObjectName(QStringLiteral("chipsJoinButton"));
  join_->setIconSize(18);
  members_ = new AppIconButton(
      AppIconKind::group, QStringLiteral("显示成员列表"),
      [this] {
        // Does nothing without a selected community; the button is also hidden then.
        if (const CommunitySummary* community = workspace_.selectedCommunity())
          showMembersSheet(workspace_.container(), this, *community);
      },
      holder);
  members_->setObjectName(QStringLiteral("chipsMembersButton"));
  members_->setIconSize(18);
  row_->addWidget(join_);
  row_->addWidget(members_);
  row_->addStretch(1);
  scroll->setWidget(holder);
  outer->addWidget(scroll);
  connect(&workspace_, &WorkspaceController::listChanged, this, &MobileCommunityHeader::rebuild);
  connect(&workspace_, &WorkspaceController::selectionChanged, this, &MobileCommunityHeader::restyle);
  rebuild();
}

QList<CommunityChip*> MobileCommunityHeader::chips() const {
  return chipsBox_ ? chipsBox_->findChildren<CommunityChip*>() : QList<CommunityChip*>();
}

void MobileCommunityHeader::rebuild() {
  // Deleting the old box also takes it out of row_; on the first call the guarded pointer is null
  // and nothing is deleted.
  delete chipsBox_.data();
  auto* box = new QWidget;
  chipsBox_ = box;
  auto* chips = new QHBoxLayout(box);
  chips->setContentsMargins(0, 0, 0, 0);
  chips->setSpacing(8);
  const CommunitySummary* selected = workspace_.selectedCommunity();
  for (const CommunitySummary& community : workspace_.communities()) {
    const QString id = community.id;
    // Each chip captures the id by value; the long press looks the community up again when
    // pressed, so a community gone by then does nothing.
    chips->addWidget(new CommunityChip(
        community, selected != nullptr && selected->id == id, [this, id] { workspace_.selectCommunity(id); },
        [this, id] {
          if (const CommunitySummary* c = workspace_.community(id)) actions_.showCommunityActions(*c);
        },
        box));
  }
  // Index 0 puts the chips ahead of the join and members buttons.
  row_->insertWidget(0, box);
  members_->setVisible(selected != nullptr);
}

void MobileCommunityHeader::restyle() {
  const CommunitySummary* selected = workspace_.selectedCommunity();
  for (CommunityChip* chip : chips())
    chip->setSelected(selected != nullptr && chip->objectName() == QStringLiteral("chip-") + selected->id);
  members_->setVisible(selected != nullptr);
}

void MobileCommunityHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Only a faint one-pixel line along the bottom edge is painted; the rest of the header is left
  // to the style.
  p.fillRect(QRect(0, height() - 1, width(), 1), withAlpha(AppTheme::current().line, 0.6));
}

}  // namespace qorvel
