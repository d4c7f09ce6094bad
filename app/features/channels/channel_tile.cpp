/*
 * Builds and paints one row per channel in the channel list. ChannelTileLook::of combines a
 * channel, the focus flag, the voice room and the current time into one comparable value.
 * ChannelTile recomputes that value on every setter. It pushes the value to its ChannelTileRow
 * only when it differs or the channel itself changed, then shows or hides a members box under the
 * row. ChannelTileRow paints from that look alone and lays out its trailing badges through
 * trailing(), so painting and tooltips share one geometry. It also turns left-button presses into
 * click, double-click and press-and-hold drag signals, while TileIconButton is the row's round
 * menu button.
 */
#include "features/channels/channel_tile.h"

#include "design_system/theme/app_theme.h"
#include "design_system/theme/color_utils.h"
#include "design_system/widgets/app_menu.h"
#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/element_text.h"
#include "features/channels/voice_members_box.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleHints>
#include <QToolTip>
#include <QVBoxLayout>

namespace qorvel {

namespace {

// Width of the accent bar; the fade repaints a strip one pixel wider than this.
constexpr int kAccentWidth = 3;
constexpr int kPadLeft = 10;
constexpr int kGap = 8;
// Edge of the square boxes that trailing() gives the lock/key mark and the muted icon.
constexpr int kMarkEdge = 16;
// Side of the menu button. placeMenu and trailing() both reserve this plus a 6 px right margin, so
// the two must change together.
constexpr int kMenuBox = 26;

// Only a type of exactly "text" counts as text; any other type gets the sound-wave icon, and
// double click enters it.
bool isText(const Channel& channel) { return channel.type == QStringLiteral("text"); }

QString sharingLabel() { return QStringLiteral("共享"); }

}  // namespace

// Focus is passed in rather than read from the channel, since ChannelTile counts it only in the
// pane form. The result is compared with == to decide whether the row needs updating.
ChannelTileLook ChannelTileLook::of(const Channel& channel, bool focused, const VoicePresence& room,
                                    const QDateTime& now) {
  ChannelTileLook look;
  look.focused = focused;
  look.joinedHere = room.joinedHere(channel);
  look.sharing = channelSharing(channel, look.joinedHere, room);
  // A missing onlineCount counts as zero, so the dot needs either the user in this channel or at
  // least one member online.
  look.presenceDot = look.joinedHere || channel.onlineCount.value_or(0) >= 1;
  look.subtitle =
      channelSubtitle(channel, look.joinedHere, int(room.participants.size()), now);
  look.onlineBadge = voiceOnlineBadge(channel);
  look.unreadText = unreadBadgeText(channel.unreadCount);
  look.muted = channel.muted;
  // A locked channel shows the lock even if it also has a password; with neither flag the mark
  // stays none.
  if (channel.voiceLocked) {
    look.mark = Mark::locked;
  } else if (channel.hasPassword) {
    look.mark = Mark::password;
  }
  return look;
}

// ---- TileIconButton ----------------------------------------------------------

TileIconButton::TileIconButton(AppIconKind icon, QString tooltip, int box, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), box_(box) {
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setCursor(Qt::PointingHandCursor);
  // WA_Hover makes entering and leaving repaint, so the underMouse() highlight in paintEvent
  // appears and clears.
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::TabFocus);
}

QSize TileIconButton::sizeHint() const { return {box_, box_}; }

void TileIconButton::paintEvent(QPaintEvent*) {
  const ElementColors c = elementColors(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A faint disc while hovered, pressed or focused; pressing doubles its alpha from 0.08 to 0.16.
  if (underMouse() || isDown() || hasFocus()) {
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(c.onSurface, isDown() ? 0.16 : 0.08));
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
  // The icon takes 62% of the box, centred: for the 26 px menu box that is about 16.1 px with 4.9
  // px on each side.
  const qreal edge = box_ * 0.62;
  paintAppIcon(p, icon_, QRectF((width() - edge) / 2, (height() - edge) / 2, edge, edge),
               underMouse() ? c.onSurface : c.onSurfaceVariant);
}

// ---- ChannelTileRow ------------------------------------------------------------

ChannelTileRow::ChannelTileRow(ChannelListForm form, QWidget* parent)
    : QWidget(parent), form_(form) {
  setObjectName(QStringLiteral("channelTileRow"));
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The menu button is a child of the row; placeMenu pins it to the right edge on every resize.
  menu_ = new TileIconButton(AppIconKind::moreVert, QStringLiteral("频道设置"), kMenuBox, this);
  menu_->setObjectName(QStringLiteral("channelMenuButton"));
  // The accent bar fades over 140 ms, and each step repaints only the bar's strip, not the whole
  // row.
  accent_.setDuration(140);
  connect(&accent_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    accentShown_ = v.toDouble();
    update(QRect(0, 0, kAccentWidth + 1, height()));
  });
  // The hold timer starts on a left press in a reorderable row. Moving past the drag distance or
  // releasing stops it. If it fires while still pressed, the row switches to dragging, and later
  // moves and the release emit dragMoved and dragEnded.
  hold_.setSingleShot(true);
  hold_.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
  connect(&hold_, &QTimer::timeout, this, [this] {
    // A timeout that arrives after the release started nothing to drag.
    if (!pressed_) return;
    dragging_ = true;
    emit holdStarted(pressGlobal_);
  });
}

ChannelTileRow::Metrics ChannelTileRow::metrics() const {
  // Pane rows are 40 px high with an 18 px icon in a 24 px box; mobile rows use 48, 20 and 28.
  return form_ == ChannelListForm::pane ? Metrics{40, 18, 24} : Metrics{48, 20, 28};
}

QSize ChannelTileRow::sizeHint() const { return {240, metrics().minHeight}; }
QSize ChannelTileRow::minimumSizeHint() const { return {120, metrics().minHeight}; }

void ChannelTileRow::setReorderable(bool reorderable) { reorderable_ = reorderable; }

void ChannelTileRow::setChannel(const Channel& channel, const ChannelTileLook& look) {
  // The accent bar shows for a focused or joined channel; the old state must be read before look_
  // is overwritten.
  const bool accentBefore = look_.focused || look_.joinedHere;
  const bool accentNow = look.focused || look.joinedHere;
  // A default Channel has an empty id, so this marks the first call. That call snaps the bar to
  // its state instead of fading in from 0.
  const bool first = channel_.id.isEmpty();
  channel_ = channel;
  look_ = look;
  if (first) {
    accentShown_ = accentNow ? 1 : 0;
  } else if (accentBefore != accentNow) {
    // Starting from the current accentShown_ lets a fade reverse midway without a jump, for
    // example from 0.4 back to 0.
    accent_.stop();
    accent_.setStartValue(accentShown_);
    accent_.setEndValue(accentNow ? 1.0 : 0.0);
    accent_.start();
  }
  setAccessibleName(channel.name);
  update();
}

void ChannelTileRow::resizeEvent(QResizeEvent*) { placeMenu(); }

void ChannelTileRow::placeMenu() {
  // 6 px from the right edge and vertically centred; trailing() begins another 4 px further left.
  menu_->setGeometry(width() - kMenuBox - 6, (height() - kMenuBox) / 2, kMenuBox, kMenuBox);
}

// Lays out right to left, each item taking its width plus a 6 px gap from right: mark, muted,
// unread, online count. Absent items keep empty rects, and what remains becomes textRight.
// Example: width 240 with only a mark gives right = 204, a mark box from 188 to 204, and textRight
// 182.
ChannelTileRow::Trailing ChannelTileRow::trailing() const {
  Trailing t;
  int right = width() - kMenuBox - 6 - 4;
  const int mid = height() / 2;
  const auto take = [&](int w, int h) {
    const QRect box(right - w, mid - h / 2, w, h);
    right -= w + 6;
    return box;
  };
  if (look_.mark != ChannelTileLook::Mark::none) t.mark = take(kMarkEdge, kMarkEdge);
  if (look_.muted) t.muted = take(kMarkEdge, kMarkEdge);
  if (!look_.unreadText.isEmpty()) {
    const QFontMetrics fm(kText.labelSmall.font());
    // The unread pill is at least 18 px wide, otherwise text width plus 10, so one digit stays
    // round and longer counts stretch it.
    t.unread = take(qMax(18, fm.horizontalAdvance(look_.unreadText) + 10), 18);
  }
  if (look_.onlineBadge) {
    const QFontMetrics fm(kText.labelMedium.font());
    // The online count has no pill, only 2 px of slack around its digits.
    t.online = take(fm.horizontalAdvance(QString::number(*look_.onlineBadge)) + 2, 16);
  }
  t.textRight = right;
  return t;
}

// Only the muted and mark boxes carry tooltips; the empty rects of absent items contain no point.
QString ChannelTileRow::toolTipAt(const QPoint& point) const {
  const Trailing t = trailing();
  if (t.muted.contains(point)) return kMutedTooltip;
  if (t.mark.contains(point))
    return look_.mark == ChannelTileLook::Mark::locked ? kLockedTooltip : kPasswordTooltip;
  return {};
}

// The tooltip depends on where the pointer is, so ToolTip events are answered here instead of from
// a fixed toolTip property.
bool ChannelTileRow::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = toolTipAt(help->pos());
    // Outside any mark, a tooltip still shown from another mark is hidden.
    if (tip.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), tip, this);
    }
    return true;
  }
  return QWidget::event(event);
}

void ChannelTileRow::paintEvent(QPaintEvent*) {
  const ElementColors c = elementColors(this);
  const AppTheme& theme = elementTheme(this);
  const Metrics m = metrics();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);

  // Backgrounds are inset 2 px top and bottom so adjacent rows stay apart.
  const QRectF body = QRectF(rect()).adjusted(0, 2, 0, -2);
  if (look_.focused) {
    p.setPen(Qt::NoPen);
    p.setBrush(theme.surfaces.selected);
    p.drawRoundedRect(body, 8, 8);
  } else if (underMouse() && !dragging_) {
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(c.onSurface, 0.05));
    p.drawRoundedRect(body, 8, 8);
  }
  // accentShown_ runs from 0 to 1 during the fade and is used directly as the bar's alpha. The bar
  // is inset 6 px from the body's top and bottom.
  if (accentShown_ > 0) {
    QColor accent = c.primary;
    accent.setAlphaF(accentShown_);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawRoundedRect(QRectF(0, body.top() + 6, kAccentWidth, body.height() - 12), 1.5, 1.5);
  }

  // Icon, tinted by state, with the presence dot on its lower right.
  const QRectF iconBox(kPadLeft, (height() - m.iconBox) / 2.0, m.iconBox, m.iconBox);
  QColor iconColor = c.onSurfaceVariant;
  // Being joined wins over being focused for the icon tint.
  if (look_.joinedHere) {
    iconColor = theme.semantic.success;
  } else if (look_.focused) {
    iconColor = c.primary;
  }
  // The icon is drawn inside its box: in the pane, 18 px in 24 px means an inset of 3 px on each
  // side.
  const qreal inset = (m.iconBox - m.iconEdge) / 2.0;
  paintAppIcon(p, isText(channel_) ? AppIconKind::hash : AppIconKind::soundWave,
               iconBox.adjusted(inset, inset, -inset, -inset), iconColor);
  if (look_.presenceDot) {
    const qreal d = 7;
    const QRectF dot(iconBox.right() - d, iconBox.bottom() - d, d, d);
    // The dot's outline uses the row background behind it, selected or sidebar, so the dot looks
    // cut out of the icon.
    p.setPen(QPen(look_.focused ? theme.surfaces.selected : theme.surfaces.sidebar, 1.5));
    p.setBrush(theme.semantic.success);
    p.drawEllipse(dot);
  }

  // Trailing items.
  const Trailing t = trailing();
  if (look_.onlineBadge) {
    p.setFont(kText.labelMedium.font());
    p.setPen(theme.semantic.success);
    p.drawText(t.online, Qt::AlignCenter, QString::number(*look_.onlineBadge));
  }
  if (!look_.unreadText.isEmpty()) {
    p.setPen(Qt::NoPen);
    p.setBrush(c.error);
    p.drawRoundedRect(QRectF(t.unread), 9, 9);
    p.setFont(kText.labelSmall.font());
    p.setPen(c.onError);
    p.drawText(t.unread, Qt::AlignCenter, look_.unreadText);
  }
  if (look_.muted) paintAppIcon(p, AppIconKind::notificationsOff, t.muted, c.onSurfaceVariant);
  if (look_.mark != ChannelTileLook::Mark::none) {
    paintAppIcon(p, look_.mark == ChannelTileLook::Mark::locked ? AppIconKind::lock : AppIconKind::key,
                 t.mark, look_.mark == ChannelTileLook::Mark::locked ? theme.semantic.warning
                                                                     : c.onSurfaceVariant);
  }

  // Name (with the sharing badge) over the subtitle.
  const int textLeft = int(iconBox.right()) + kGap + 2;
  // Text runs from just past the icon to the first trailing item, clamped to 0 when badges leave
  // no room.
  const int textWidth = qMax(0, t.textRight - textLeft);
  QFont nameFont = (form_ == ChannelListForm::pane ? kText.bodyMedium : kText.bodyLarge).font();
  if (look_.focused) nameFont.setWeight(QFont::Bold);
  else nameFont.setWeight(QFont::Medium);
  const QFont subFont = kText.bodySmall.font();
  const QFontMetrics nameFm(nameFont), subFm(subFont);
  // Name and subtitle form one block that is centred vertically.
  const int block = nameFm.height() + subFm.height();
  const int top = (height() - block) / 2;

  int badgeWidth = 0;
  const QFont badgeFont = kText.labelSmall.font();
  const QFontMetrics badgeFm(badgeFont);
  // Badge width is 4 px padding, a 12 px icon, a 3 px gap, the label's width and 6 px right
  // padding. The name then gives up that width plus a 6 px gap.
  if (look_.sharing) badgeWidth = 4 + 12 + 3 + badgeFm.horizontalAdvance(sharingLabel()) + 6;
  const int nameRoom = qMax(0, textWidth - (badgeWidth ? badgeWidth + 6 : 0));
  // The badge is placed right after the elided name's actual width, not at the end of nameRoom, so
  // it hugs short names.
  const QString name = nameFm.elidedText(channel_.name, Qt::ElideRight, nameRoom);
  p.setFont(nameFont);
  p.setPen(look_.focused ? c.primary : c.onSurface);
  p.drawText(QRect(textLeft, top, nameRoom, nameFm.height()), Qt::AlignLeft | Qt::AlignVCenter,
             name);
  if (badgeWidth) {
    const QRectF badge(textLeft + nameFm.horizontalAdvance(name) + 6,
                       top + (nameFm.height() - 16) / 2.0, badgeWidth, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(c.primary, 0.16));
    p.drawRoundedRect(badge, 8, 8);
    paintAppIcon(p, AppIconKind::screenShare, QRectF(badge.left() + 4, badge.top() + 2, 12, 12),
                 c.primary);
    p.setFont(badgeFont);
    p.setPen(c.primary);
    p.drawText(badge.adjusted(4 + 12 + 3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               sharingLabel());
  }
  p.setFont(subFont);
  p.setPen(c.onSurfaceVariant);
  // The subtitle uses the full text width, because the badge sits only on the name line.
  p.drawText(QRect(textLeft, top + nameFm.height(), textWidth, subFm.height()),
             Qt::AlignLeft | Qt::AlignVCenter,
             subFm.elidedText(look_.subtitle, Qt::ElideRight, textWidth));
}

// Only the left button tracks press state. pressGlobal_ is the origin for both the drag threshold
// and holdStarted.
void ChannelTileRow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  dragging_ = false;
  pressGlobal_ = event->globalPosition().toPoint();
  if (reorderable_) hold_.start();
  event->accept();
}

// Once dragging, every move is forwarded in global coordinates. Before that, moving further than
// the start-drag distance (Manhattan length) cancels the pending hold.
void ChannelTileRow::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) {
    emit dragMoved(event->globalPosition().toPoint());
  } else if (pressed_ && (event->globalPosition().toPoint() - pressGlobal_).manhattanLength() >
                             QApplication::startDragDistance()) {
    // Moving before the hold is over is no press-and-hold.
    hold_.stop();
  }
}

// A release after a drag ends it with cancelled false and never also clicks. Otherwise a click
// needs the press to have started here and the release to land inside the row.
void ChannelTileRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  hold_.stop();
  const bool wasPressed = std::exchange(pressed_, false);
  if (std::exchange(dragging_, false)) {
    emit dragEnded(event->globalPosition().toPoint(), false);
    update();
    return;
  }
  if (wasPressed && rect().contains(event->position().toPoint())) emit clicked();
}

// Qt delivers press, release, double-click, release. On text rows the double-click re-arms
// pressed_, so its release emits a second clicked(). On voice rows pressed_ is cleared, so that
// release emits nothing after doubleClicked().
void ChannelTileRow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  event->accept();
  if (!doubleClickEnters_) {
    // Its release is a second click.
    pressed_ = true;
    return;
  }
  pressed_ = false;
  emit doubleClicked();
}

// ---- ChannelTile ---------------------------------------------------------------

ChannelTile::ChannelTile(const Channel& channel, ChannelListForm form, QWidget* parent)
    : QWidget(parent), channel_(channel), form_(form), clock_([] { return QDateTime::currentDateTime(); }) {
  setObjectName(QStringLiteral("channelTile-") + channel.id);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  row_ = new ChannelTileRow(form, this);
  row_->setObjectName(QStringLiteral("channelRow-") + channel.id);
  layout->addWidget(row_);
  // The row's signals carry no channel; the tile adds its current channel_, so listeners get
  // whatever setChannel last stored.
  connect(row_, &ChannelTileRow::clicked, this, [this] { emit clicked(channel_); });
  connect(row_, &ChannelTileRow::doubleClicked, this, [this] { emit doubleClicked(channel_); });
  connect(row_->menuButton(), &QAbstractButton::clicked, this, &ChannelTile::openMenu);
  // Kept in step with the channel's type here and in setChannel.
  row_->setDoubleClickEnters(!isText(channel_));
  // refresh(true) pushes the channel to the row even when the derived look equals the default one,
  // so the row always receives the name.
  refresh(true);
}

void ChannelTile::setClock(std::function<QDateTime()> clock) {
  clock_ = std::move(clock);
  refresh();
}

void ChannelTile::setChannel(const Channel& channel) {
  channel_ = channel;
  row_->setDoubleClickEnters(!isText(channel_));
  refresh(true);
}

void ChannelTile::setFocused(bool focused) {
  if (focused_ == focused) return;
  focused_ = focused;
  refresh();
}

// Updates about a room the tile neither was nor is joined to are skipped. Leaving still refreshes,
// because wasJoined comes from the last look.
void ChannelTile::setRoom(const VoicePresence& room) {
  const bool wasJoined = look_.joinedHere;
  room_ = room;
  const bool joined = room.joinedHere(channel_);
  if (!wasJoined && !joined) return;
  refresh();
}

// Focus counts only in the pane form. The look holds no channel name, so channelChanged forces the
// row update when only the channel's own fields changed.
void ChannelTile::refresh(bool channelChanged) {
  const ChannelTileLook look =
      ChannelTileLook::of(channel_, form_ == ChannelListForm::pane && focused_, room_, clock_());
  if (look != look_ || channelChanged) {
    look_ = look;
    row_->setChannel(channel_, look_);
  }
  // The members box is created on first need and appended under the row; afterwards it is only
  // filled, shown or hidden.
  const bool showMembers = look_.joinedHere && !room_.participants.isEmpty();
  if (showMembers && !members_) {
    members_ = new VoiceMembersBox(this);
    members_->setObjectName(QStringLiteral("voiceMembers"));
    static_cast<QVBoxLayout*>(layout())->addWidget(members_);
  }
  if (members_) {
    if (showMembers) members_->setMembers(room_.participants);
    members_->setVisible(showMembers);
  }
}

// The channel is copied when the menu opens, so a choice refers to that channel even if setChannel
// runs meanwhile. The QPointer drops the choice if the tile is gone first.
void ChannelTile::openMenu() {
  QList<AppMenuItem> items;
  for (const MenuEntry& e : channelMenuEntries(channel_)) items.append({e.code, e.label, e.danger});
  const Channel channel = channel_;
  QPointer<ChannelTile> self(this);
  showAppMenu(row_->menuButton(), items, [self, channel](const QString& code) {
    if (self) emit self->menuChosen(code, channel);
  });
}

}  // namespace qorvel
