/*
 * A card that mirrors the user's voice room. The constructor builds the status badge, status and
 * channel labels and the microphone, deafen and leave buttons, lays them out in one row (compact)
 * or status above buttons (full), then listens to voiceRoomProvider and renders each change
 * through activeVoiceViewOf. render compares with the last view: when only the audio level differs
 * it updates just the microphone glyph, otherwise it redraws texts, colours, tooltips and button
 * states. paintEvent draws the rounded border in the last status colour, and a left-button release
 * inside the card opens the joined channel through Actions::open.
 */
#include "features/channels/active_voice_panel.h"

#include "design_system/theme/app_theme.h"
#include "design_system/theme/color_utils.h"
#include "design_system/widgets/app_icon_button.h"
#include "design_system/widgets/element_text.h"
#include "design_system/widgets/speaking_mic_icon.h"
#include "design_system/widgets/voice_mic_button.h"
#include "design_system/widgets/voice_status_badge.h"
#include "features/room/global_voice_bar_hold.h"
#include "features/room/voice_room_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace qorvel {

ActiveVoicePanel::ActiveVoicePanel(state::Container& container, bool compact, Actions actions, QWidget* parent)
    : QFrame(parent), container_(container), compact_(compact), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("ActiveVoicePanel"));
  setCursor(Qt::PointingHandCursor);
  setAccessibleDescription(QStringLiteral("button"));
  // One set of voice controls per screen: while this card shows, the global voice bar does not.
  new GlobalVoiceBarHold(container_, this);

  badge_ = new VoiceStatusBadge({.size = 32, .glyph = 18, .radius = 8, .tint = 0.16}, this);
  status_ = new QLabel(this);
  QFont bold = kText.labelLarge.font();
  bold.setWeight(QFont::Bold);
  status_->setFont(bold);
  channel_ = new QLabel(this);
  channel_->setFont(kText.bodySmall.font());
  channel_->setProperty("tone", QStringLiteral("muted"));
  for (QLabel* label : {status_, channel_}) {
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // The off tint only while the microphone can be turned on.
  auto* micButton = new VoiceMicButton({.size = 40, .glyph = 20, .offTint = 0.14, .disabledOffTint = 0}, this);
  // mic_ is kept as the plain button for enabling and tooltips, micIcon_ as its glyph, which
  // render updates on every level change.
  mic_ = micButton;
  micIcon_ = micButton->icon();
  mic_->setObjectName(QStringLiteral("voiceCardMicButton"));
  // The click goes straight to the room's toggle; render disables the button while the status
  // forbids toggles.
  connect(mic_, &QToolButton::clicked, this, [this] { toggleVoiceMicrophone(container_); });
  deafen_ = new AppIconButton(
      AppIconKind::headphones, QString(), [this] { toggleVoiceDeafen(container_); }, this);
  deafen_->setObjectName(QStringLiteral("voiceCardDeafenButton"));
  // Without an actions_.leave callback the button does nothing.
  leave_ = new AppIconButton(
      AppIconKind::callEnd, QStringLiteral("离开语音频道"),
      [this] {
        if (actions_.leave) actions_.leave();
      },
      this);
  leave_->setObjectName(QStringLiteral("voiceCardLeaveButton"));
  leave_->setIconColor(AppTheme::current().colors.error);

  auto* statusBlock = new QHBoxLayout;
  statusBlock->setSpacing(10);
  statusBlock->addWidget(badge_, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  texts->addWidget(status_);
  texts->addWidget(channel_);
  statusBlock->addLayout(texts, 1);

  // Compact puts status and buttons in one row; the full form adds a chevron after the status and
  // spreads the buttons with 1:2:2:1 stretches.
  if (compact_) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(2);
    row->addLayout(statusBlock, 1);
    row->addWidget(mic_);
    row->addWidget(deafen_);
    row->addWidget(leave_);
  } else {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 8);
    column->setSpacing(6);
    auto* chevron = new QLabel(this);
    chevron->setObjectName(QStringLiteral("voiceCardChevron"));
    chevron->setPixmap(tintedPixmap(appIcon(AppIconKind::chevronRight), 18,
                                    AppTheme::current().colors.onSurfaceVariant, devicePixelRatioF()));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    statusBlock->addWidget(chevron, 0, Qt::AlignVCenter);
    column->addLayout(statusBlock);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(mic_);
    buttons->addStretch(2);
    buttons->addWidget(deafen_);
    buttons->addStretch(2);
    buttons->addWidget(leave_);
    buttons->addStretch(1);
    column->addLayout(buttons);
  }

  // Every room change is rendered; the subscription is kept in room_.
  room_ = container_.listen(voiceRoomProvider,
                            [this](const VoiceRoomState& room) { render(activeVoiceViewOf(room)); });
  view_.status = VoiceConnectionStatus::error;  // differs from any first view: draw everything once
  render(activeVoiceViewOf(container_.read(voiceRoomProvider)));
}

void ActiveVoicePanel::render(const ActiveVoiceView& view) {
  // Level-only change: keep the new level and repaint the glyph; with the microphone off the glyph
  // gets 0.0 whatever the level.
  if (view.sameExceptLevel(view_)) {
    view_.localLevel = view.localLevel;
    micIcon_->setLevel(view.microphoneEnabled ? view.localLevel : 0.0);
    return;
  }
  view_ = view;
  // Visible only while shown(): a channel is set and the status is not idle.
  setVisible(view.shown());
  const VoiceCardStatusLook look = voiceCardStatusLook(view.status);
  statusColor_ = look.color;
  badge_->set(statusIcon(), look.color);
  status_->setText(look.text);
  QPalette palette = status_->palette();
  palette.setColor(QPalette::WindowText, look.color);
  status_->setPalette(palette);
  channel_->setText(channelText());
  // Status text, a separator, then the channel name, which is empty when there is no channel.
  setAccessibleName(look.text + QStringLiteral("，") + (view.channel ? view.channel->name : QString()));

  // voiceCardStatusLook allows toggles only for connected and reconnecting.
  mic_->setEnabled(look.togglesEnabled);
  micIcon_->setMicOn(view.microphoneEnabled);
  // Opaque on the card's surface (and the off tint), so the level repaints the glyph alone.
  const AppTheme& theme = AppTheme::current();
  // Tinted only when the microphone is off but could be turned on: connected with the microphone
  // off blends the panel 14% toward the error colour, while connecting with it off keeps the plain
  // panel.
  const bool tinted = !view.microphoneEnabled && look.togglesEnabled;
  micIcon_->setOpaqueBackground(tinted ? lerpColor(theme.surfaces.panel, theme.colors.error, 0.14) : theme.surfaces.panel);
  micIcon_->setLevel(view.microphoneEnabled ? view.localLevel : 0.0);
  mic_->setToolTip(view.microphoneEnabled ? QStringLiteral("关闭麦克风") : QStringLiteral("开启麦克风"));
  mic_->setAccessibleName(mic_->toolTip());
  mic_->update();

  // An empty function leaves deafen without an action while toggles are not allowed, where the
  // microphone uses setEnabled.
  deafen_->setOnPressed(look.togglesEnabled ? std::function<void()>([this] { toggleVoiceDeafen(container_); })
                                            : std::function<void()>());
  deafen_->setIconKind(view.deafened ? AppIconKind::headsetOff : AppIconKind::headphones);
  deafen_->setIconColor(view.deafened ? std::optional<QColor>(AppTheme::current().colors.error) : std::nullopt,
                        view.deafened);
  deafen_->setToolTip(view.deafened ? QStringLiteral("关闭闭音") : QStringLiteral("开启闭音"));
  deafen_->setAccessibleName(deafen_->toolTip());
  update();
}

QString ActiveVoicePanel::statusText() const { return status_->text(); }

QString ActiveVoicePanel::channelText() const {
  const QString name = view_.channel ? view_.channel->name : QString();
  // While sharing the screen a suffix follows the channel name; with no channel the name part is
  // empty.
  return view_.sharing ? name + QStringLiteral(" · 正在共享屏幕") : name;
}

AppIconKind ActiveVoicePanel::statusIcon() const {
  return view_.sharing ? AppIconKind::screenShare : AppIconKind::soundWave;
}

void ActiveVoicePanel::paintEvent(QPaintEvent*) {
  const AppTheme& theme = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A 1-pixel border at 45% opacity of the status colour; the rect is inset by half a pixel so the
  // pen falls on whole pixels.
  p.setPen(QPen(withAlpha(statusColor_, 0.45), 1));
  p.setBrush(theme.surfaces.panel);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void ActiveVoicePanel::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  // The base handler runs first; only a left-button release still inside the card counts, so
  // dragging out before releasing opens nothing.
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  // Needs both a joined channel and an open callback.
  if (view_.channel && actions_.open) actions_.open(*view_.channel);
}

}  // namespace qorvel
