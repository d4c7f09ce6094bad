/*
 * Floats a small player for the room's screen share over the room page, managed by a host widget.
 * The host listens to the voice room state: while the watch mode is pip, it finds the share's
 * video track, polling for it if it is not there yet, and builds a player for it. The host then
 * masks itself to the player's rectangle so the rest of the page keeps the pointer. The player
 * shows the track under a control strip (sound, volume, expand, close), moves by drag inside the
 * page's margins, and re-renders its controls on every voice state change. Expanding sets the mode
 * to theater, which removes the player, and then opens the large viewer.
 */
#include "features/room/screen_share_pip.h"

#include "base/async/detached.h"
#include "features/room/screen_share_stage.h"
#include "features/room/screen_share_tracks.h"
#include "features/room/screen_share_viewer.h"
#include "features/room/share_glyphs.h"
#include "features/room/share_video_view.h"
#include "features/room/voice_room_controller.h"
#include "platform/livekit/room.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace qorvel {

namespace {

// Gap kept between the player and each edge of the page.
constexpr int kEdge = 8;
constexpr int kStripHeight = 40;
// Up to 30 looks spaced 50 ms apart, so the host waits about 1.5 s for the track before giving up
// until the next state change.
constexpr int kTrackLooks = 30;
constexpr int kTrackLookGapMs = 50;
// The volume slider stays visible this long after the user lets go of it.
constexpr int kVolumeHideMs = 2000;

// The strip under the controls: black at 54 %.
class Strip : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // 0.54 × 255 = 137.7, truncated to an alpha of 137.
    p.fillRect(rect(), QColor(0, 0, 0, int(0.54 * 255)));
  }
};

}  // namespace

// ---- player -------------------------------------------------------------------------------------

ScreenSharePipOverlay::ScreenSharePipOverlay(state::Container& container,
                                             std::shared_ptr<livekit::VideoTrack> track,
                                             std::optional<QString> sharerName, QWidget* parent)
    : QWidget(parent),
      container_(container),
      voice_(container.notifier(voiceRoomProvider)),
      track_(std::move(track)),
      sharerName_(std::move(sharerName)) {
  setObjectName(QStringLiteral("ScreenSharePip"));
  setFixedSize(kSize);
  setCursor(Qt::OpenHandCursor);
  auto* view = new ShareVideoView(track_, this);
  // Presses pass through the video to the player itself, so drags and double clicks work over the
  // picture.
  view->setAttribute(Qt::WA_TransparentForMouseEvents);
  video_ = view;

  strip_ = new Strip(this);
  auto* row = new QHBoxLayout(strip_);
  row->setContentsMargins(4, 2, 4, 2);
  row->setSpacing(2);
  // Showing the slider and rendering here makes it appear at once; the glyph follows the mute
  // state through the subscription.
  sound_ = new ShareGlyphButton(ShareGlyph::speakerLoud, QStringLiteral("静音"), [this] {
    showVolume_ = true;
    detached(voice_.toggleScreenShareMuted(), "share mute");
    render();
  }, strip_);
  row->addWidget(sound_);
  slider_ = new QSlider(Qt::Horizontal, strip_);
  slider_->setObjectName(QStringLiteral("pipVolume"));
  slider_->setRange(0, 100);
  slider_->setFocusPolicy(Qt::NoFocus);
  // While actionTriggered runs, sliderPosition already holds the new position and value does not
  // yet, so position 35 is read as 0.35. Raising the volume above 0 while muted also unmutes.
  connect(slider_, &QSlider::actionTriggered, this, [this](int) {
    const double value = slider_->sliderPosition() / 100.0;
    if (voice_.state().screenShareMuted && value > 0)
      detached(voice_.setScreenShareMuted(false), "share unmute");
    detached(voice_.setScreenShareVolume(value), "share volume");
  });
  connect(slider_, &QSlider::sliderReleased, this, [this] {
    // Each release starts its own 2 s timer that hides the slider again.
    QTimer::singleShot(kVolumeHideMs, this, [this] {
      showVolume_ = false;
      render();
    });
  });
  row->addWidget(slider_, 1);
  row->addStretch(0);
  expand_ = new ShareGlyphButton(ShareGlyph::expand, QStringLiteral("展开观看"),
                                 [this] { _expand(); }, strip_);
  row->addWidget(expand_);
  close_ = new ShareGlyphButton(ShareGlyph::close, QStringLiteral("关闭小窗"), [this] {
    // Leaving pip makes the host drop this player on its next render.
    detached(voice_.setScreenShareWatchMode(ScreenShareWatchMode::idle), "share pip close");
  }, strip_);
  row->addWidget(close_);

  // The subscription is closed in the destructor so no later notification calls render on a
  // destroyed player.
  subscription_ = container_.listen(voiceRoomProvider, [this](const VoiceRoomState&) { render(); });
  render();
  // Applies the clamp for the parent's current size to the initial position.
  setPosition(position_);
}

ScreenSharePipOverlay::~ScreenSharePipOverlay() {
  subscription_.close();
}

// Example with an 800×600 page and the 280×158 player: maxX = 800 − 288 = 512 and maxY = 600 − 166
// = 434, so a wanted point of (−5, 1000) becomes (8, 434).
QPoint ScreenSharePipOverlay::clampedPosition(const QPointF& wanted, const QSize& page) {
  const int maxX = std::clamp(page.width() - (kSize.width() + kEdge), 0, std::max(0, page.width()));
  const int maxY =
      std::clamp(page.height() - (kSize.height() + kEdge), 0, std::max(0, page.height()));
  // A page too small for the margins keeps the player at its furthest allowed corner.
  const int x = std::min(std::max(int(std::lround(wanted.x())), kEdge), maxX);
  const int y = std::min(std::max(int(std::lround(wanted.y())), kEdge), maxY);
  return {x, y};
}

void ScreenSharePipOverlay::setPosition(const QPointF& wanted) {
  // With no parent, QSize() is −1×−1, both maxima clamp to 0, and the player sits at (0, 0).
  const QSize page = parentWidget() ? parentWidget()->size() : QSize();
  const QPoint at = clampedPosition(wanted, page);
  position_ = QPointF(at);
  move(at);
}

void ScreenSharePipOverlay::reclamp() {
  // Re-runs the clamp on the stored position against the page's new size.
  setPosition(position_);
}

void ScreenSharePipOverlay::render() {
  const VoiceRoomState& s = voice_.state();
  sound_->setGlyph(s.screenShareMuted ? ShareGlyph::speakerMuted : ShareGlyph::speakerLoud);
  sound_->setToolTip(s.screenShareMuted ? QStringLiteral("取消静音") : QStringLiteral("静音"));
  sound_->setAccessibleName(sound_->toolTip());
  slider_->setVisible(showVolume_);
  // A held slider is left alone so state updates don't pull it from under the pointer. Otherwise
  // it shows 0 when muted, and volume 0.42 shows as 42.
  if (!slider_->isSliderDown()) {
    const QSignalBlocker quiet(slider_);
    slider_->setValue(s.screenShareMuted ? 0 : int(std::lround(s.screenShareVolume * 100)));
  }
}

void ScreenSharePipOverlay::_expand() {
  // The player goes away when the mode leaves pip: the viewer opens from the page.
  QPointer<QWidget> page = parentWidget();
  state::Container& container = container_;
  VoiceRoomController& voice = voice_;
  const auto alive = voice.lifetime();
  const auto name = sharerName_;
  const auto track = track_;
  detached(
      [](QPointer<QWidget> page, state::Container& container, VoiceRoomController& voice,
         std::weak_ptr<void> alive, std::optional<QString> name,
         std::shared_ptr<livekit::VideoTrack> track) -> QCoro::Task<void> {
        co_await voice.setScreenShareWatchMode(ScreenShareWatchMode::theater);
        // The controller's lifetime guards the references to voice and container, and the QPointer
        // guards the page.
        if (alive.expired() || !page) co_return;
        co_await openScreenShareViewer(page, container, name, track);
      }(page, container, voice, alive, name, track),
      "share expand");
}

void ScreenSharePipOverlay::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Uses global coordinates because the widget moves under the pointer, which would shift local
  // positions on every move.
  dragFrom_ = event->globalPosition();
  setCursor(Qt::ClosedHandCursor);
  event->accept();
}

void ScreenSharePipOverlay::mouseMoveEvent(QMouseEvent* event) {
  if (!dragFrom_) return;
  const QPointF now = event->globalPosition();
  const QPointF delta = now - *dragFrom_;
  dragFrom_ = now;
  setPosition(position_ + delta);
  // What the clamp refused is not owed later: the player follows the pointer from here.
  event->accept();
}

void ScreenSharePipOverlay::mouseReleaseEvent(QMouseEvent* event) {
  // A release of any button ends the drag.
  dragFrom_.reset();
  setCursor(Qt::OpenHandCursor);
  event->accept();
}

void ScreenSharePipOverlay::mouseDoubleClickEvent(QMouseEvent* event) {
  // Double clicks on the strip are ignored so fast presses on its buttons do not expand.
  if (event->button() == Qt::LeftButton && !strip_->geometry().contains(event->position().toPoint()))
    _expand();
  event->accept();
}

void ScreenSharePipOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
}

void ScreenSharePipOverlay::resizeEvent(QResizeEvent*) {
  video_->setGeometry(rect());
  // The strip spans the bottom 40 px; at 158 px height it starts at y = 118.
  strip_->setGeometry(0, height() - kStripHeight, width(), kStripHeight);
  QPainterPath rounded;
  rounded.addRoundedRect(QRectF(rect()), 8, 8);
  // Rounds the corners with an 8 px radius through a polygon mask.
  setMask(QRegion(rounded.toFillPolygon().toPolygon()));
}

// ---- host ---------------------------------------------------------------------------------------

ScreenSharePipHost::ScreenSharePipHost(state::Container& container, QWidget* page)
    : QWidget(page), container_(container), voice_(container.notifier(voiceRoomProvider)) {
  setObjectName(QStringLiteral("ScreenSharePipHost"));
  // Watching the page lets the host follow its size; see eventFilter.
  page->installEventFilter(this);
  setGeometry(page->rect());
  subscription_ = container_.listen(voiceRoomProvider, [this](const VoiceRoomState&) { render(); });
  render();
}

ScreenSharePipHost::~ScreenSharePipHost() {
  subscription_.close();
}

void ScreenSharePipHost::render() {
  const VoiceRoomState& s = voice_.state();
  // Leaving pip bumps the epoch so any pending look stops, then forgets the track and removes the
  // player.
  if (s.screenShareWatchMode != ScreenShareWatchMode::pip) {
    ++lookEpoch_;
    looksLeft_ = 0;
    track_.reset();
    dropOverlay();
    hide();
    return;
  }
  if (!track_) {
    track_ = findScreenShareTrack(voice_.liveKitRoom().get());
    // looksLeft_ of 0 means no polling is running; after a finished round, the next state change
    // starts a new one.
    if (!track_ && looksLeft_ == 0) startLooking();
  }
  if (!track_) {
    hide();
    return;
  }
  // A new track gets a new player, placed where the previous one last stood.
  if (!overlay_ || overlay_->track() != track_) {
    dropOverlay();
    overlay_ = new ScreenSharePipOverlay(container_, track_, screenShareSharerName(s), this);
    overlay_->setPosition(lastPosition_);
    overlay_->show();
    // The host watches the player's moves so the mask follows drags.
    overlay_->installEventFilter(this);
  }
  if (isHidden()) {
    raise();
    show();
  }
  updateMask();
}

void ScreenSharePipHost::startLooking() {
  looksLeft_ = kTrackLooks;
  // The new epoch makes any older look chain return on its next tick.
  const quint64 epoch = ++lookEpoch_;
  QTimer::singleShot(kTrackLookGapMs, this, [this, epoch] { lookOnce(epoch); });
}

void ScreenSharePipHost::lookOnce(quint64 epoch) {
  if (epoch != lookEpoch_) return;
  track_ = findScreenShareTrack(voice_.liveKitRoom().get());
  // Starting from 30, each failed look decrements the count; the 30th failure reaches 0 and stops.
  // A found track re-renders to build the player.
  if (track_ || --looksLeft_ <= 0) {
    looksLeft_ = 0;
    if (track_) render();
    return;
  }
  QTimer::singleShot(kTrackLookGapMs, this, [this, epoch] { lookOnce(epoch); });
}

void ScreenSharePipHost::dropOverlay() {
  if (!overlay_) return;
  // Later: this may run inside one of the player's own button handlers.
  lastPosition_ = overlay_->position();
  overlay_->hide();
  overlay_->deleteLater();
  overlay_ = nullptr;
}

void ScreenSharePipHost::updateMask() {
  // The host receives the pointer only inside the player's rectangle; with no player, the mask
  // shrinks to one pixel.
  if (overlay_)
    setMask(QRegion(overlay_->geometry()));
  else
    setMask(QRegion(0, 0, 1, 1));
}

bool ScreenSharePipHost::eventFilter(QObject* watched, QEvent* event) {
  // On a page resize, the host refits the page, pulls the player back inside it and refreshes the
  // mask.
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    if (overlay_) overlay_->reclamp();
    updateMask();
  } else if (watched == overlay_ && event->type() == QEvent::Move) {
    updateMask();
  }
  // Events are passed on rather than consumed, so the page and the player still handle them.
  return QWidget::eventFilter(watched, event);
}

}  // namespace qorvel
