/*
 * Builds the bottom sheet for one voice member: a header with avatar, name, role chip and status,
 * a volume slider, and for managers a grid of moderation tiles plus an unmute row. The sheet
 * subscribes to the room state and runs render on each change, looking the member up again by
 * identity; a slider move records a local value, sends it through the room controller without
 * awaiting, and renders again. Choosing a tile or the unmute row emits the action key.
 * showVoiceMemberSheet ends the dialog with that key and only then runs the caller's action.
 */
#include "features/room/voice_member_sheet.h"

#include "base/async/detached.h"
#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/theme/app_theme.h"
#include "design_system/theme/color_utils.h"
#include "design_system/widgets/app_avatar.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/element_text.h"
#include "design_system/widgets/fitting_scroll_area.h"
#include "design_system/widgets/step_volume_slider.h"
#include "design_system/widgets/volume_percent.h"
#include "features/room/voice_member_rules.h"
#include "features/room/voice_room_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qorvel {

namespace {

// Each action tile is 1.55 times as wide as it is high.
constexpr double kActionTileAspect = 1.55;

// The small round status dot in the header, filled with one colour and no outline.
class Dot : public QWidget {
 public:
  explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(8, 8); }
  void setColor(const QColor& color) {
    color_ = color;
    update();
  }
  QColor color() const { return color_; }

 protected:
  // Antialiasing keeps an 8-pixel ellipse round rather than stepped.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawEllipse(QRectF(rect()));
  }

 private:
  QColor color_;
};

// The icon tinted to the muted ink and rendered at the screen's pixel ratio, so it stays sharp on
// high-density displays.
QPixmap glyph(QWidget* widget, AppIconKind kind, int size) {
  return tintedPixmap(appIcon(kind), size, elementColors(widget).onSurfaceVariant, widget->devicePixelRatioF());
}

}  // namespace

// The action tiles two to a row, 8 apart, each kActionTileAspect times as wide as high. A grid
// layout would size the rows by the tiles' hinted height and stretch them wide instead.
class AdminActionGrid : public QWidget {
 public:
  static constexpr int kColumns = 2;
  static constexpr int kGap = 8;

  // Fixed vertical policy with height-for-width, so the layout asks heightForWidth for the height
  // instead of stretching the grid.
  explicit AdminActionGrid(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  void add(AdminActionTile* tile) {
    tiles_ << tile;
    // Without show, a child added to a widget that is already visible would stay hidden.
    tile->show();
    place();
    // The tile count may have changed the row count, so the enclosing layout must ask for the
    // height again.
    updateGeometry();
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    // Rows are rounded up: 3 tiles give (3 + 1) / 2 = 2 rows. At width 288 each tile is 90 high,
    // so 4 tiles need 2 × 90 + 8 = 188.
    const int rows = int((tiles_.size() + kColumns - 1) / kColumns);
    return rows == 0 ? 0 : rows * tileHeight(width) + (rows - 1) * kGap;
  }
  QSize sizeHint() const override {
    // Two 140-wide tiles and one gap give 288, the width the grid asks for.
    const int width = kColumns * 140 + (kColumns - 1) * kGap;
    return {width, heightForWidth(width)};
  }
  // Lets the column shrink the grid's width; its height floor comes from the minimum height that
  // place sets.
  QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    place();
  }

 private:
  // Clamped at zero so a width narrower than the gap gives no negative size. At width 288, (288 −
  // 8) / 2 = 140.
  static int tileWidth(int width) { return std::max(0, (width - (kColumns - 1) * kGap) / kColumns); }
  // At a tile width of 140, qRound(140 / 1.55) = qRound(90.3) = 90.
  static int tileHeight(int width) { return qRound(tileWidth(width) / kActionTileAspect); }
  void place() {
    const int w = tileWidth(width());
    const int h = tileHeight(width());
    for (qsizetype i = 0; i < tiles_.size(); ++i) {
      const int row = int(i / kColumns);
      const int column = int(i % kColumns);
      // With w 140 and h 90, tile 3 sits at row 1 and column 1, that is at (148, 98).
      tiles_[i]->setGeometry(column * (w + kGap), row * (h + kGap), w, h);
    }
    // The sheet's column must not squeeze the rows below their aspect.
    setMinimumHeight(heightForWidth(width()));
  }

  QList<AdminActionTile*> tiles_;
};

AdminActionTile::AdminActionTile(AppIconKind icon, QString label, std::function<void()> onTap, bool danger,
                                 QWidget* parent)
    : QWidget(parent), icon_(icon), label_(std::move(label)), onTap_(std::move(onTap)), danger_(danger) {
  // The object name, accessible name and tooltip all carry the label, so tests and assistive tools
  // can find a tile by its label alone.
  setObjectName(QStringLiteral("AdminActionTile"));
  setAccessibleName(label_);
  setAccessibleDescription(QStringLiteral("button"));
  setToolTip(label_);
  // Only a tile that can be tapped shows the hand cursor; an inert tile keeps the default one.
  if (onTap_) setCursor(Qt::PointingHandCursor);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void AdminActionTile::setOnTap(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  if (onTap_) setCursor(Qt::PointingHandCursor);
  else unsetCursor();
  // The faded look depends on whether a tap action exists, so the tile must repaint.
  update();
}

// Keeps the same 1.55 aspect as the grid: a width of 140 gives 90.
int AdminActionTile::heightForWidth(int width) const { return qRound(width / kActionTileAspect); }

QSize AdminActionTile::sizeHint() const { return {140, heightForWidth(140)}; }

void AdminActionTile::paintEvent(QPaintEvent*) {
  const ElementColors c = elementColors(this);
  const AppTheme& theme = elementTheme(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!onTap_) p.setOpacity(0.4);
  // A half-pixel inset on a 1-pixel pen keeps the border on whole pixels; dangerous tiles use a
  // faint error colour.
  p.setPen(QPen(danger_ ? withOpacity(c.error, 0.45) : withOpacity(theme.colors.outlineVariant, 0.35), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  const QColor ink = danger_ ? c.error : c.onSurface;
  QFont font = kText.labelLarge.font();
  font.setWeight(QFont::DemiBold);
  const int textHeight = QFontMetrics(font).height();
  // Centres a 22-pixel icon, a 6-pixel gap and one line of text as a block. At height 90 with a
  // 20-pixel line, top is (90 − 48) / 2 = 21 and the text starts at 49.
  const qreal top = (height() - 22 - 6 - textHeight) / 2.0;
  paintAppIcon(p, icon_, QRectF((width() - 22) / 2.0, top, 22, 22), ink);
  p.setFont(font);
  p.setPen(ink);
  // The text box is inset 4 pixels on each side and centred; the label is drawn on one line.
  p.drawText(QRectF(4, top + 28, width() - 8, textHeight), Qt::AlignCenter, label_);
}

void AdminActionTile::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  // Fires only for a left-button release that ends inside the tile, so dragging off the tile
  // cancels the tap.
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  if (onTap_) onTap_();
}

VoiceMemberSheet::VoiceMemberSheet(state::Container& container, ParticipantView participant, bool canManage,
                                   QString viewerRole, QWidget* parent)
    : QWidget(parent),
      container_(container),
      member_(std::move(participant)),
      canManage_(canManage),
      viewerRole_(std::move(viewerRole)) {
  setObjectName(QStringLiteral("VoiceMemberSheet"));
  auto* column = new QVBoxLayout(this);
  // The sheet itself has no padding; the content keeps off its edges.
  column->setContentsMargins(20, 16, 20, 16);
  column->setSpacing(12);

  // Header: avatar, name, and the role chip, dot and status.
  avatar_ = new AppAvatar(member_.name, member_.avatarUrl, 28, std::nullopt, this);
  name_ = new QLabel(this);
  name_->setObjectName(QStringLiteral("VoiceMemberSheetName"));
  name_->setTextFormat(Qt::PlainText);
  name_->setProperty("textStyle", QStringLiteral("titleMedium"));
  role_ = new QLabel(this);
  role_->setObjectName(QStringLiteral("VoiceMemberSheetRole"));
  role_->setFont(kText.labelSmall.font());
  role_->setContentsMargins(8, 2, 8, 2);
  const AppTheme& theme = elementTheme(parent);
  role_->setStyleSheet(QStringLiteral("QLabel { border-radius: 8px; background-color: %1; color: %2; }")
                           .arg(cssColor(theme.colors.secondaryContainer), cssColor(theme.colors.onSecondaryContainer)));
  dot_ = new Dot(this);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("VoiceMemberSheetStatus"));
  status_->setProperty("textStyle", QStringLiteral("bodySmall"));
  status_->setProperty("tone", QStringLiteral("muted"));
  auto* chips = new QHBoxLayout;
  chips->setSpacing(8);
  chips->addWidget(role_);
  chips->addWidget(dot_, 0, Qt::AlignVCenter);
  chips->addWidget(status_);
  chips->addStretch(1);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->addWidget(name_);
  texts->addLayout(chips);
  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  header->addWidget(avatar_);
  header->addLayout(texts, 1);
  column->addLayout(header);

  // Volume: the microphone gain for oneself, else this member's own volume.
  volumeLabel_ = new QLabel(this);
  volumeLabel_->setProperty("textStyle", QStringLiteral("labelLarge"));
  column->addWidget(volumeLabel_);
  auto* box = new QFrame(this);
  box->setProperty("card", true);
  auto* boxRow = new QHBoxLayout(box);
  boxRow->setContentsMargins(12, 6, 12, 6);
  boxRow->setSpacing(10);
  glyph_ = new QLabel(box);
  glyph_->setFixedSize(20, 20);
  slider_ = new StepVolumeSlider(2.0, 40, box);
  slider_->setObjectName(QStringLiteral("VoiceMemberSheetSlider"));
  percent_ = new QLabel(box);
  percent_->setObjectName(QStringLiteral("VoiceMemberSheetPercent"));
  percent_->setMinimumWidth(44);
  percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  boxRow->addWidget(glyph_);
  boxRow->addWidget(slider_, 1);
  boxRow->addWidget(percent_);
  column->addWidget(box);
  // A slider move updates the local value and the room at once; see onSlider.
  connect(slider_, &StepVolumeSlider::volumeMoved, this, [this](double value) { onSlider(value); });

  // Moderation: filled in by render, by what this viewer may do to this member.
  actionsHeading_ = new QLabel(QStringLiteral("管理操作"), this);
  actionsHeading_->setProperty("textStyle", QStringLiteral("titleSmall"));
  column->addWidget(actionsHeading_);
  actions_ = new AdminActionGrid(this);
  column->addWidget(actions_);
  auto* unmute = new QToolButton(this);
  unmute->setObjectName(QStringLiteral("VoiceMemberSheetUnmute"));
  unmute->setText(QStringLiteral("解除服务器闭麦"));
  unmute->setIcon(appIcon(AppIconKind::microphone));
  unmute->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  unmute->setCursor(Qt::PointingHandCursor);
  // The unmute row has no tile of its own; it emits its key directly.
  connect(unmute, &QToolButton::clicked, this, [this] { emit actionChosen(voice_member_action::unmute); });
  unmute_ = unmute;
  column->addWidget(unmute_, 0, Qt::AlignLeft);

  auto* close = new AppButton(QStringLiteral("关闭"), [this] { emit closeRequested(); }, AppButtonVariant::secondary,
                              this);
  close->setObjectName(QStringLiteral("VoiceMemberSheetClose"));
  column->addWidget(close);

  // room_ keeps the subscription alive as long as the sheet, so every change to the room state
  // re-renders it. The first render runs before the tiles exist, when stopShare_ is still null.
  room_ = container_.listen(voiceRoomProvider, [this](const VoiceRoomState&) { render(); });
  render();

  // The action tiles, in their fixed order; a member without a share cannot have it stopped.
  const VoiceMemberOffer offer = voiceMemberOffer(canManage_, viewerRole_, member_);
  // An inert tile gets an empty function, which fades it and makes a tap do nothing; only enabled
  // tiles emit their key.
  const auto add = [this](AppIconKind icon, const QString& label, const QString& key, bool enabled, bool danger) {
    auto* tile = new AdminActionTile(
        icon, label, enabled ? std::function<void()>([this, key] { emit actionChosen(key); }) : std::function<void()>(),
        danger, actions_);
    actions_->add(tile);
    tiles_ << tile;
  };
  if (offer.moderate) add(AppIconKind::microphoneOff, QStringLiteral("服务器闭麦"), voice_member_action::mute, true, false);
  if (offer.moderate) {
    // Created inert; the render call at the end of the constructor enables it if the member is
    // sharing.
    add(AppIconKind::stopScreenShare, QStringLiteral("停止共享"), voice_member_action::stopShare, false, false);
    // tiles_.last() is the tile that the call just above appended.
    stopShare_ = tiles_.last();
  }
  if (offer.move) add(AppIconKind::moveChannel, QStringLiteral("移动频道"), voice_member_action::move, true, false);
  if (offer.moderate) add(AppIconKind::personRemove, QStringLiteral("移出频道"), voice_member_action::remove, true, true);
  actionsHeading_->setVisible(offer.moderate || offer.move);
  actions_->setVisible(offer.moderate || offer.move);
  // Unmuting is a moderation action, so the row shows only to viewers who may moderate this
  // member.
  unmute_->setVisible(offer.moderate);
  // Runs again now that stopShare_ exists, so its tap action matches the member's current share.
  render();
}

void VoiceMemberSheet::render() {
  const VoiceRoomState& state = container_.read(voiceRoomProvider);
  const auto found = std::find_if(state.participants.begin(), state.participants.end(),
                                  [this](const ParticipantView& p) { return p.identity == member_.identity; });
  // A member who has left the room is no longer found, so the sheet keeps showing their last known
  // state.
  if (found != state.participants.end()) member_ = *found;  // else: as last seen

  const AppTheme& theme = elementTheme(this);
  avatar_->setName(member_.name);
  avatar_->setImageUrl(member_.avatarUrl);
  avatar_->setStatusColor(member_.speaking ? std::optional<QColor>(theme.semantic.speaking) : std::nullopt);
  name_->setText(member_.name + (member_.isLocal ? QStringLiteral("（我）") : QString()));
  role_->setText(voiceRoleChipText(member_.role));
  // An unknown role gives empty chip text, and the chip is hidden rather than shown empty.
  role_->setVisible(!role_->text().isEmpty());
  static_cast<Dot*>(dot_)->setColor(member_.speaking ? theme.semantic.speaking : theme.semantic.success);
  status_->setText(voiceMemberSheetStatus(member_));
  // A member without a share cannot have it stopped; the sheet follows them while open.
  if (stopShare_ && stopShare_->tappable() != member_.screenSharing)
    stopShare_->setOnTap(member_.screenSharing
                             ? std::function<void()>([this] { emit actionChosen(voice_member_action::stopShare); })
                             : std::function<void()>());

  double shown;
  if (member_.isLocal) {
    volumeLabel_->setText(QStringLiteral("麦克风增益（默认 100%，最高 200%）"));
    // After the slider has been moved, the sheet shows its own value rather than the room's for as
    // long as it is open.
    shown = micGain_.value_or(state.micGain);
  } else {
    volumeLabel_->setText(QStringLiteral("单独音量（默认 100%，最高 200%）"));
    shown = volume_.value_or(member_.volume);
  }
  // The slider spans 0 to 2, so a stored 2.5 is shown as 2.0, which is 200 %.
  shown = std::clamp(shown, 0.0, 2.0);
  // The slider is not moved while the user is dragging it, so a room update cannot pull the thumb
  // from under the pointer.
  if (!slider_->isSliderDown()) slider_->setVolume(shown);
  percent_->setText(volumePercentText(shown));
  const AppIconKind kind = volumeGlyph();
  // glyphKind_ starts at -1, so the first render always sets a pixmap; after that it changes only
  // when the kind does.
  if (static_cast<int>(kind) != glyphKind_) {
    glyphKind_ = static_cast<int>(kind);
    glyph_->setPixmap(glyph(this, kind, 20));
  }
}

void VoiceMemberSheet::onSlider(double value) {
  VoiceRoomController& room = container_.notifier(voiceRoomProvider);
  if (member_.isLocal) {
    micGain_ = value;
    // The gain is sent without awaiting the result; a failure is handled by detached under the
    // given label.
    detached(room.setMicGain(value), "microphone gain from the member sheet");
  } else {
    volume_ = value;
    detached(room.setParticipantVolume(member_.identity, value), "member volume from the member sheet");
  }
  // Renders at once with the local value, without waiting for the room's state to change.
  render();
}

AppIconKind VoiceMemberSheet::volumeGlyph() const {
  if (member_.isLocal) return AppIconKind::microphone;
  const double shown = std::clamp(volume_.value_or(member_.volume), 0.0, 2.0);
  // Only a volume that clamps to exactly 0 shows the muted speaker: 0.0 or −0.1 does, 0.05 does
  // not.
  return shown == 0 ? AppIconKind::speakerOff : AppIconKind::speaker;
}

QStringList VoiceMemberSheet::actionLabels() const {
  QStringList labels;
  for (const AdminActionTile* tile : tiles_) labels << tile->label();
  // isHidden reflects an explicit hide even when the sheet itself is not shown, so the check also
  // works in tests.
  if (!unmute_->isHidden()) labels << QStringLiteral("解除服务器闭麦");
  return labels;
}

AdminActionTile* VoiceMemberSheet::actionTile(const QString& label) const {
  // Returns the first tile with this label, or nullptr if none matches.
  for (AdminActionTile* tile : tiles_)
    if (tile->label() == label) return tile;
  return nullptr;
}

QString VoiceMemberSheet::volumeLabel() const { return volumeLabel_->text(); }
QString VoiceMemberSheet::percentText() const { return percent_->text(); }
QString VoiceMemberSheet::statusText() const { return status_->text(); }
QString VoiceMemberSheet::roleText() const { return role_->text(); }
QString VoiceMemberSheet::nameText() const { return name_->text(); }

QCoro::Task<void> showVoiceMemberSheet(QWidget* context, state::Container& container, ParticipantView participant,
                                       bool canManage, QString viewerRole,
                                       std::function<QCoro::Task<void>(QString)> onAction) {
  auto* dialog = new AppDialog;
  dialog->setObjectName(QStringLiteral("VoiceMemberSheetDialog"));
  dialog->setBottomSheet(true);
  auto* sheet = new VoiceMemberSheet(container, std::move(participant), canManage, std::move(viewerRole));
  // Ending the dialog with the key is what closes the sheet before the caller's action runs.
  QObject::connect(sheet, &VoiceMemberSheet::actionChosen, dialog, [dialog](const QString& key) { dialog->finish(key); });
  QObject::connect(sheet, &VoiceMemberSheet::closeRequested, dialog, [dialog] { dialog->dismiss(); });
  // The action tiles keep their shape: in a short window the sheet scrolls rather than squeezing them.
  dialog->setBody(new FittingScrollArea(sheet));
  // The sheet is gone before the action runs, so its dialogs open over the room page.
  const std::optional<QString> key = co_await showAppDialog<QString>(context, dialog);
  // Dismissing, or closing with the close button, yields no key, so no action runs.
  if (key && onAction) co_await onAction(*key);
}

}  // namespace qorvel
