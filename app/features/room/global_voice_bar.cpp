/*
 * Shows the open voice room as a bar with a status badge, the status and channel lines, and
 * microphone, deafen and leave buttons. It listens to the voice room and to the hide flag. Each
 * change rebuilds a GlobalVoiceBarView and passes it to render, which redraws only the microphone
 * level when nothing else differs. Status colours fade through a QVariantAnimation whose frames go
 * to applyStatusColor, and a palette change forces a full redraw. The buttons send their actions
 * to the room's notifier as detached tasks, and a left click elsewhere on the bar routes to the
 * room's page.
 */
#include "features/room/global_voice_bar.h"

#include "base/async/detached.h"
#include "core/navigation/page_router.h"
#include "design_system/theme/app_motion.h"
#include "design_system/theme/app_theme.h"
#include "design_system/theme/color_utils.h"
#include "design_system/widgets/app_icon_button.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/element_text.h"
#include "design_system/widgets/speaking_mic_icon.h"
#include "design_system/widgets/voice_mic_button.h"
#include "design_system/widgets/voice_status_badge.h"
#include "features/room/hide_global_voice_bar.h"
#include "features/room/voice_room_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <any>

namespace qorvel {

GlobalVoiceBar::GlobalVoiceBar(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("GlobalVoiceBar"));
  setCursor(Qt::PointingHandCursor);
  setAccessibleDescription(QStringLiteral("button"));

  tile_ = new VoiceStatusBadge({.size = 36, .glyph = 20, .radius = 4, .tint = 0.14}, this);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("GlobalVoiceBarStatus"));
  QFont bold = kText.labelLarge.font();
  bold.setWeight(QFont::Bold);
  status_->setFont(bold);
  status_->setTextFormat(Qt::PlainText);
  channel_ = new ElidedLabel(this);
  channel_->setObjectName(QStringLiteral("GlobalVoiceBarChannel"));
  channel_->setFont(kText.bodySmall.font());
  channel_->setProperty("tone", QStringLiteral("muted"));
  // The labels let mouse events through, so a click on the text reaches the bar's own release
  // handler and opens the room.
  for (QLabel* label : {status_, static_cast<QLabel*>(channel_)}) label->setAttribute(Qt::WA_TransparentForMouseEvents);

  auto* micButton = new VoiceMicButton({.size = 40, .glyph = 22, .offTint = 0.14, .disabledOffTint = 0.06}, this);
  mic_ = micButton;
  micIcon_ = micButton->icon();
  mic_->setObjectName(QStringLiteral("GlobalVoiceBarMicButton"));
  connect(mic_, &QToolButton::clicked, this, [this] {
    detached(container_.notifier(voiceRoomProvider).toggleMicrophone(), "microphone from the voice bar");
  });
  deafen_ = new AppIconButton(AppIconKind::headphones, QString(), {}, this);
  deafen_->setObjectName(QStringLiteral("GlobalVoiceBarDeafenButton"));
  leave_ = new AppIconButton(
      AppIconKind::callEnd, QStringLiteral("离开语音"),
      [this] { detached(container_.notifier(voiceRoomProvider).leave(), "leave from the voice bar"); }, this);
  leave_->setObjectName(QStringLiteral("GlobalVoiceBarLeaveButton"));

  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  texts->addWidget(status_);
  texts->addWidget(channel_);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 7, 8, 6);  // one more on top for the divider
  row->setSpacing(10);
  row->addWidget(tile_, 0, Qt::AlignVCenter);
  row->addLayout(texts, 1);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(2);
  buttons->addWidget(mic_);
  buttons->addWidget(deafen_);
  buttons->addWidget(leave_);
  row->addLayout(buttons);

  statusChange_.setEasingCurve(QEasingCurve::InOutQuad);
  connect(&statusChange_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { applyStatusColor(value.value<QColor>()); });

  // Both listeners rebuild the view from the current values of both providers, so either change
  // sees the other's latest state.
  const auto redraw = [this] {
    render(globalVoiceBarViewOf(container_.read(voiceRoomProvider), container_.read(hideGlobalVoiceBarProvider)));
  };
  room_ = container_.listen(voiceRoomProvider, [redraw](const VoiceRoomState&) { redraw(); });
  hidden_ = container_.listen(hideGlobalVoiceBarProvider, [redraw](bool) { redraw(); });
  // The first render sets drawn_ and applies the status colour without a fade.
  redraw();
}

QString GlobalVoiceBar::statusText() const { return status_->text(); }

QString GlobalVoiceBar::channelText() const { return channel_->fullText(); }

QColor GlobalVoiceBar::toneColor(GlobalVoiceBarView::Tone tone) const {
  const AppTheme& theme = elementTheme(this);
  switch (tone) {
    case GlobalVoiceBarView::Tone::success:
      return theme.semantic.success;
    case GlobalVoiceBarView::Tone::warning:
      return theme.semantic.warning;
    case GlobalVoiceBarView::Tone::error:
      return theme.colors.error;
  }
  // Reached only if tone holds a value outside the enum, and it falls back to the error colour.
  return theme.colors.error;
}

void GlobalVoiceBar::render(const GlobalVoiceBarView& view) {
  // This is the fast path for level-only changes. With the microphone off, the icon's level is
  // forced to zero: for example, a level going from 0.3 to 0.5 while muted leaves the icon at 0.
  if (drawn_ && view.sameExceptLevel(view_)) {
    view_.level = view.level;
    micIcon_->setLevel(view.microphoneOn ? view.level : 0.0);
    return;
  }
  const bool first = !drawn_;
  drawn_ = true;
  view_ = view;
  setVisible(view.shown);
  status_->setText(view.statusText);
  channel_->setFullText(view.channelLine);
  // The accessible name joins status and channel name with a full-width comma. With no channel, it
  // ends at the comma.
  setAccessibleName(view.statusText + QStringLiteral("，") + (view.channel ? view.channel->name : QString()));

  const QColor target = toneColor(view.tone);
  if (target != statusTarget_ || first) {
    statusTarget_ = target;
    statusChange_.stop();
    // The first render, including one after a palette change clears drawn_, sets the colour at
    // once. A zero duration from AppMotion::duration takes the same path.
    const int ms = first ? 0 : AppMotion::duration(200);
    if (ms == 0) {
      applyStatusColor(target);
    } else {
      statusChange_.setDuration(ms);
      // The fade starts from the colour last applied, so a tone change mid-fade continues from
      // where the previous fade had reached.
      statusChange_.setStartValue(statusShown_);
      statusChange_.setEndValue(target);
      statusChange_.start();
    }
  } else {
    applyStatusColor(statusShown_);  // the tile's glyph may have changed
  }

  const ElementColors c = elementColors(this);
  mic_->setEnabled(view.microphoneUsable);
  micIcon_->setMicOn(view.microphoneOn);
  micIcon_->setColor(view.microphoneOn ? std::nullopt : std::optional<QColor>(c.error));
  micIcon_->setLevel(view.microphoneOn ? view.level : 0.0);
  mic_->setToolTip(view.microphoneOn ? QStringLiteral("闭麦") : QStringLiteral("开麦"));
  mic_->setAccessibleName(mic_->toolTip());
  mic_->update();

  // When deafening is not usable, the button gets an empty callback rather than the toggle.
  deafen_->setOnPressed(view.deafenUsable ? std::function<void()>([this] {
    detached(container_.notifier(voiceRoomProvider).toggleDeafen(), "deafen from the voice bar");
  })
                                          : std::function<void()>());
  deafen_->setIconKind(view.deafened ? AppIconKind::headsetOff : AppIconKind::headphones);
  deafen_->setIconColor(view.deafened ? std::optional<QColor>(c.error) : std::nullopt, view.deafened);
  deafen_->setToolTip(view.deafened ? QStringLiteral("取消静音") : QStringLiteral("静音"));
  deafen_->setAccessibleName(deafen_->toolTip());
  leave_->setIconColor(c.error);
  update();
}

void GlobalVoiceBar::applyStatusColor(const QColor& color) {
  statusShown_ = color;
  // The badge glyph follows view_.shareGlyph, so view_ must already hold the new view before this
  // is called.
  tile_->set(view_.shareGlyph ? AppIconKind::screenShare : AppIconKind::soundWave, color);
  QPalette palette = status_->palette();
  palette.setColor(QPalette::WindowText, color);
  status_->setPalette(palette);
}

void GlobalVoiceBar::paintEvent(QPaintEvent*) {
  const AppTheme& theme = elementTheme(this);
  QPainter p(this);
  p.fillRect(rect(), theme.surfaces.panel);
  // A one-pixel line runs along the top edge. The layout's top margin is one pixel larger to leave
  // room for it.
  p.fillRect(QRect(0, 0, width(), 1), theme.line);
}

void GlobalVoiceBar::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  // Acts only on a left-button release that is still inside the bar, so pressing and then dragging
  // off does nothing.
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  openRoom();
}

void GlobalVoiceBar::openRoom() {
  // The room's channel as it is now (a password set since the bar was drawn included).
  const std::optional<Channel> channel = container_.read(voiceRoomProvider).channel;
  // Nothing happens if the room has no channel or no router is registered.
  if (!channel) return;
  const auto router = container_.read(pageRouterProvider);
  if (!router) return;
  // Replaces the location: the bar is a way back into the room, not a step forward.
  router->go(QStringLiteral("/channels/") + QString::fromLatin1(QUrl::toPercentEncoding(channel->id)),
             std::any(*channel));
}

void GlobalVoiceBar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange && drawn_) {
    drawn_ = false;  // the theme changed: every colour again
    // With drawn_ cleared, this render skips the level-only fast path and counts as a first
    // render. Every colour is therefore read again from the new palette, without a fade.
    render(globalVoiceBarViewOf(container_.read(voiceRoomProvider), container_.read(hideGlobalVoiceBarProvider)));
  }
}

}  // namespace qorvel
