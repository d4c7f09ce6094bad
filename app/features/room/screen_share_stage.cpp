/*
 * Shows a card while anyone in the voice room shares a screen. The card names the sharer, tells
 * the current watch mode and offers buttons that move between idle, small-player and theater
 * watching. Every change of the voice room state re-runs render(), which rewrites the texts, shows
 * the buttons for the mode and fades the card in or out as sharing starts or stops. The watch and
 * pip actions are coroutines guarded by busy_. They disable the buttons, switch the watch mode and
 * wait through resolveScreenShareTrack for the share's track, then re-enable the buttons on
 * return, also after an exception. The free functions derive the sharer and activity from the
 * state.
 */
#include "features/room/screen_share_stage.h"

#include "base/async/detached.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/element_text.h"
#include "features/room/screen_share_tracks.h"
#include "features/room/screen_share_viewer.h"
#include "features/room/share_glyphs.h"
#include "features/room/voice_room_controller.h"
#include "platform/livekit/room.h"

#include <QCoroTimer>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <chrono>

namespace qorvel {

namespace {

// 30 looks 50 ms apart wait about 1.5 s for the track before the final look.
constexpr int kTrackLooks = 30;
constexpr std::chrono::milliseconds kTrackLookGap{50};
// Duration of the card's combined fade and height change.
constexpr int kFadeMs = 220;

// The card's glyph.
class StageGlyph : public QWidget {
 public:
  explicit StageGlyph(QWidget* parent) : QWidget(parent) { setFixedSize(28, 28); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintShareGlyph(p, ShareGlyph::screenShare, QRectF(rect()), elementColors(this).primary);
  }
};

}  // namespace

// Scans the participants in list order and takes the first with the share flag set. Returns
// nullopt when nobody shares.
std::optional<QString> screenShareSharerName(const VoiceRoomState& state) {
  for (const ParticipantView& view : state.participants)
    if (view.screenSharing) return view.name;
  return std::nullopt;
}

bool screenShareActive(const VoiceRoomState& state) {
  for (const ParticipantView& view : state.participants)
    if (view.screenSharing) return true;
  return false;
}

QCoro::Task<std::shared_ptr<livekit::VideoTrack>> resolveScreenShareTrack(
    VoiceRoomController& voice) {
  // Taken before any await, so a controller that goes away while waiting ends the loop with null
  // instead of being touched.
  const auto alive = voice.lifetime();
  // Only an idle viewer is switched to theater; pip and theater are left as they are.
  if (voice.state().screenShareWatchMode == ScreenShareWatchMode::idle)
    co_await voice.setScreenShareWatchMode(ScreenShareWatchMode::theater);
  for (int i = 0; i < kTrackLooks; ++i) {
    if (alive.expired()) co_return std::shared_ptr<livekit::VideoTrack>();
    // liveKitRoom() is read again on every look, so the current room is always the one searched.
    if (auto track = findScreenShareTrack(voice.liveKitRoom().get())) co_return track;
    co_await QCoro::sleepFor(kTrackLookGap);
  }
  if (alive.expired()) co_return std::shared_ptr<livekit::VideoTrack>();
  // Still null if the track has not appeared by this last look.
  co_return findScreenShareTrack(voice.liveKitRoom().get());
}

// The card starts hidden with zero height and progress 0. The first render() decides whether it
// fades in.
ScreenShareStage::ScreenShareStage(state::Container& container, QWidget* parent)
    : QFrame(parent), container_(container), voice_(container.notifier(voiceRoomProvider)) {
  setObjectName(QStringLiteral("ScreenShareStage"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 16, 12);
  row->setSpacing(12);
  row->addWidget(new StageGlyph(this));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("stageTitle"));
  title_->setTextFormat(Qt::PlainText);
  title_->setProperty("textStyle", QStringLiteral("titleSmall"));
  subtitle_ = new QLabel(this);
  subtitle_->setObjectName(QStringLiteral("stageSubtitle"));
  subtitle_->setTextFormat(Qt::PlainText);
  subtitle_->setProperty("textStyle", QStringLiteral("bodySmall"));
  subtitle_->setProperty("tone", QStringLiteral("muted"));
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  row->addLayout(texts, 1);
  buttonRow_ = new QHBoxLayout;
  buttonRow_->setSpacing(8);
  // Each button starts its coroutine detached, tagged with a name for that call.
  pipButton_ = new AppButton(QStringLiteral("小窗"), [this] { detached(_openPip(), "share pip"); },
                             AppButtonVariant::secondary, this);
  watchButton_ = new AppButton(QStringLiteral("观看"),
                               [this] { detached(_openWatch(), "share watch"); },
                               AppButtonVariant::primary, this);
  // Closing the small player goes straight to idle without the busy_ guard.
  closePipButton_ = new AppButton(QStringLiteral("关闭小窗"), [this] {
    detached(voice_.setScreenShareWatchMode(ScreenShareWatchMode::idle), "share pip close");
  }, AppButtonVariant::secondary, this);
  backButton_ = new AppButton(QStringLiteral("回到观看"),
                              [this] { detached(_openWatch(), "share watch"); },
                              AppButtonVariant::primary, this);
  // All four buttons always sit in the row; render() shows only those that fit the current mode.
  for (AppButton* b : {pipButton_, watchButton_, closePipButton_, backButton_})
    buttonRow_->addWidget(b);
  row->addLayout(buttonRow_);

  animation_ = new QVariantAnimation(this);
  animation_->setDuration(kFadeMs);
  animation_->setEasingCurve(QEasingCurve::OutCubic);
  // Each step sets opacity and maximum height from the progress, so the card fades and shrinks or
  // grows together. For example, a 64 px size hint at 0.5 caps the height at 32 px. The card is
  // hidden once a fade-out reaches 0.
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    progress_ = v.toDouble();
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect()))
      effect->setOpacity(progress_);
    setMaximumHeight(int(sizeHint().height() * progress_));
    if (progress_ <= 0 && !shown_) hide();
  });
  // After a fade-in, the effect and the height cap are removed so the card paints directly and can
  // grow. After a fade-out the step handler has already hidden it.
  connect(animation_, &QVariantAnimation::finished, this, [this] {
    if (shown_) {
      setGraphicsEffect(nullptr);
      setMaximumHeight(QWIDGETSIZE_MAX);
    }
  });
  hide();
  setMaximumHeight(0);
  // Subscribes to every later state change; the direct render() covers the state at construction.
  subscription_ = container_.listen(voiceRoomProvider, [this](const VoiceRoomState&) { render(); });
  render();
}

ScreenShareStage::~ScreenShareStage() {
  // Closed here so no state change reaches a card being destroyed.
  subscription_.close();
}

void ScreenShareStage::paintEvent(QPaintEvent*) {
  const ElementColors c = elementColors(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(c.line, 1));
  p.setBrush(c.panel);
  // The half-pixel inset puts the 1 px border on pixel centres inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

QString ScreenShareStage::titleText() const {
  return title_->text();
}

QString ScreenShareStage::subtitleText() const {
  return subtitle_->text();
}

// Hidden buttons are left out; the order is pip, watch, close pip, back.
QList<AppButton*> ScreenShareStage::buttons() const {
  QList<AppButton*> out;
  for (AppButton* b : {pipButton_, watchButton_, closePipButton_, backButton_})
    if (!b->isHidden()) out << b;
  return out;
}

void ScreenShareStage::render() {
  const VoiceRoomState& s = voice_.state();
  sharerName_ = screenShareSharerName(s);
  active_ = screenShareActive(s);
  // With no known sharer, the title uses a generic word for a member.
  title_->setText(sharerName_.value_or(QStringLiteral("成员")) + QStringLiteral("正在共享屏幕"));
  const ScreenShareWatchMode mode = s.screenShareWatchMode;
  switch (mode) {
    case ScreenShareWatchMode::idle:
      subtitle_->setText(QStringLiteral("未在观看 · 不会接收画面与系统声音"));
      break;
    case ScreenShareWatchMode::pip:
      subtitle_->setText(QStringLiteral("小窗播放中"));
      break;
    case ScreenShareWatchMode::theater:
      subtitle_->setText(QStringLiteral("观看中"));
      break;
  }
  // Idle shows pip and watch, pip shows the close-pip button, and theater shows the back button.
  pipButton_->setVisible(mode == ScreenShareWatchMode::idle);
  watchButton_->setVisible(mode == ScreenShareWatchMode::idle);
  closePipButton_->setVisible(mode == ScreenShareWatchMode::pip);
  backButton_->setVisible(mode == ScreenShareWatchMode::theater);
  for (AppButton* b : {pipButton_, watchButton_, closePipButton_, backButton_})
    b->setEnabled(!busy_);
  // Visibility follows whether anyone shares, not the watch mode.
  animateTo(active_);
}

void ScreenShareStage::animateTo(bool shown) {
  // Renders with unchanged visibility return here and do not restart the fade.
  if (shown == shown_) return;
  shown_ = shown;
  // The effect is created on demand because the finished handler removes it after a fade-in. It
  // starts at the current progress, so the opacity does not jump.
  if (!graphicsEffect()) {
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(progress_);
    setGraphicsEffect(effect);
  }
  if (shown) show();
  animation_->stop();
  // Starting from the current progress lets a reversal continue smoothly. For example, hiding at
  // 0.6 runs from 0.6 to 0.
  animation_->setStartValue(progress_);
  animation_->setEndValue(shown ? 1.0 : 0.0);
  animation_->start();
}

QCoro::Task<void> ScreenShareStage::_openWatch() {
  // Ignored while another action runs or when nobody shares.
  if (busy_ || !active_) co_return;
  // Tracks whether the card is destroyed during the awaits below.
  QPointer<ScreenShareStage> self(this);
  busy_ = true;
  render();
  // Copied before awaiting: the container reference and the sharer name as they were at the click.
  state::Container& container = container_;
  const std::optional<QString> name = sharerName_;
  std::exception_ptr failure;
  try {
    auto track = co_await resolveScreenShareTrack(voice_);
    if (!self) co_return;
    // Without a track the mode returns to idle, undoing the theater switch resolveScreenShareTrack
    // may have made.
    if (track)
      co_await openScreenShareViewer(this, container, name, track);
    else
      co_await voice_.setScreenShareWatchMode(ScreenShareWatchMode::idle);
  } catch (...) {
    // The exception is held so that busy_ is cleared and the card re-rendered before it is
    // rethrown.
    failure = std::current_exception();
  }
  if (self) {
    busy_ = false;
    render();
  }
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> ScreenShareStage::_openPip() {
  if (busy_ || !active_) co_return;
  QPointer<ScreenShareStage> self(this);
  busy_ = true;
  render();
  std::exception_ptr failure;
  try {
    co_await voice_.setScreenShareWatchMode(ScreenShareWatchMode::pip);
    // The mode is already pip, so this only waits; its result is unused. busy_ stays set until the
    // track appears or the looks run out.
    if (self) co_await resolveScreenShareTrack(voice_);
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) {
    busy_ = false;
    render();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace qorvel
