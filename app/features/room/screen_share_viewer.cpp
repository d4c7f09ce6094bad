/*
 * Plays a screen share in an overlay. A dialog covers and dims the window and centres a viewer
 * holding the video, a title bar and a control bar; the bars appear on hover or when pinned from
 * the keyboard. The viewer redraws its controls from the voice room state on each change and sends
 * user actions back through the controller. Fullscreen goes through the window manager, and the
 * viewer emits framingChanged so the dialog re-places it. The dialog reports one result, "pip" or
 * none, through finished, then fades out and deletes itself. openScreenShareViewer sets theater
 * mode, shows the dialog and waits for that result or the dialog's destruction, then moves to pip
 * or idle and leaves fullscreen.
 */
#include "features/room/screen_share_viewer.h"

#include "base/async/detached.h"
#include "core/desktop_shell/window_manager_provider.h"
#include "core/native/fullscreen.h"
#include "features/room/screen_share_quality.h"
#include "features/room/share_glyphs.h"
#include "features/room/share_video_view.h"
#include "features/room/voice_room_controller.h"

#include <QCoroSignal>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qorvel {

namespace {

constexpr int kMargin = 24;
constexpr int kTopBarHeight = 56;
constexpr int kBottomBarHeight = 60;
// The top hot zone is the 220×72 corner at the right end, where the close button sits.
constexpr QSize kTopHotZone{220, 72};
// The bottom hot zone spans the full width and is 88 px high, taller than the 60 px bar.
constexpr int kBottomHotZone = 88;
constexpr int kControlsFadeMs = 140;
constexpr int kDialogFadeMs = 220;

// A control bar over the picture, shading from black at its outer edge.
class GradientBar : public QWidget {
 public:
  GradientBar(bool top, QWidget* parent) : QWidget(parent), top_(top) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The top bar runs from opaque at y=0 down to clear; the bottom bar runs from opaque at its
    // bottom edge up to clear.
    QLinearGradient g(0, top_ ? 0 : height(), 0, top_ ? height() : 0);
    g.setColorAt(0, QColor(0, 0, 0, 190));
    g.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(rect(), g);
  }

 private:
  bool top_;
};

// An existing effect is reused, so a fade reversed part way starts from the current opacity. A new
// effect starts at the far end from the target.
void fade(QWidget* widget, bool in, int ms) {
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
  if (!effect) {
    effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(in ? 0.0 : 1.0);
    widget->setGraphicsEffect(effect);
  }
  auto* animation = new QPropertyAnimation(effect, "opacity", widget);
  animation->setDuration(ms);
  animation->setStartValue(effect->opacity());
  animation->setEndValue(in ? 1.0 : 0.0);
  QObject::connect(animation, &QPropertyAnimation::finished, widget, [widget, effect, in] {
    // The widget is hidden only if it is still marked hidden when the fade ends, so a show in the
    // meantime keeps it. The dialog never sets the flag and is deleted instead.
    if (!in && widget->property("controlsHidden").toBool()) widget->hide();
    // Fully shown: paint straight again (an effect renders the picture through a pixmap).
    if (in && widget->graphicsEffect() == effect) widget->setGraphicsEffect(nullptr);
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Muted comes first. Otherwise the clamped volume picks the glyph: 0.5 and above is loud, above
// 0.01 is quiet, and the rest silent. For example, 0.3 gives quiet.
ShareGlyph soundGlyph(const VoiceRoomState& s) {
  if (s.screenShareMuted) return ShareGlyph::speakerMuted;
  const double v = std::clamp(s.screenShareVolume, 0.0, 1.0);
  if (v >= 0.5) return ShareGlyph::speakerLoud;
  if (v > 0.01) return ShareGlyph::speakerQuiet;
  return ShareGlyph::speakerSilent;
}

}  // namespace

// ---- viewer -------------------------------------------------------------------------------------

ScreenShareViewer::ScreenShareViewer(state::Container& container,
                                     std::shared_ptr<livekit::VideoTrack> track,
                                     std::optional<QString> sharerName,
                                     std::function<void()> onClose, std::function<void()> onPip,
                                     QWidget* parent)
    : QWidget(parent),
      container_(container),
      voice_(container.notifier(voiceRoomProvider)),
      windowManager_(container.read(windowManagerProvider)),
      sharerName_(std::move(sharerName)),
      onClose_(std::move(onClose)),
      onPip_(std::move(onPip)) {
  setObjectName(QStringLiteral("ScreenShareViewer"));
  // Strong focus lets the viewer receive Space, Enter and Escape.
  setFocusPolicy(Qt::StrongFocus);
  // Mouse tracking delivers moves without a pressed button, which the hot zones need.
  setMouseTracking(true);
  setAttribute(Qt::WA_StyledBackground, false);

  video_ = new ShareVideoView(std::move(track), this);
  // The video ignores the mouse so that moves and presses reach the viewer itself.
  video_->setAttribute(Qt::WA_TransparentForMouseEvents);

  topBar_ = new GradientBar(true, this);
  auto* top = new QHBoxLayout(topBar_);
  top->setContentsMargins(16, 8, 8, 8);
  title_ = new QLabel(topBar_);
  title_->setObjectName(QStringLiteral("viewerTitle"));
  title_->setTextFormat(Qt::PlainText);
  title_->setStyleSheet(QStringLiteral("color: white; font-weight: 600;"));
  title_->setMinimumWidth(0);
  // An ignored width lets the title shrink; resizeEvent elides the text to whatever width results.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  top->addWidget(title_, 1);
  close_ = new ShareGlyphButton(ShareGlyph::close, QStringLiteral("关闭"), [this] { _close(); },
                                topBar_);
  top->addWidget(close_);

  bottomBar_ = new GradientBar(false, this);
  auto* bottom = new QHBoxLayout(bottomBar_);
  bottom->setContentsMargins(8, 8, 8, 8);
  bottom->setSpacing(4);
  sound_ = new ShareGlyphButton(ShareGlyph::speakerLoud, QStringLiteral("静音"), [this] {
    detached(voice_.toggleScreenShareMuted(), "share mute");
  }, bottomBar_);
  bottom->addWidget(sound_);
  slider_ = new QSlider(Qt::Horizontal, bottomBar_);
  slider_->setObjectName(QStringLiteral("viewerVolume"));
  slider_->setRange(0, 100);
  slider_->setFixedWidth(96);
  slider_->setFocusPolicy(Qt::NoFocus);
  // While the slider is held the bars stay shown, even with the pointer off them.
  connect(slider_, &QSlider::sliderPressed, this, [this] {
    sliderDragging_ = true;
    updateControls();
  });
  connect(slider_, &QSlider::sliderReleased, this, [this] {
    sliderDragging_ = false;
    updateControls();
  });
  connect(slider_, &QSlider::actionTriggered, this, [this](int) {
    // The slider's new position, after the user's action (drag, click, key).
    const double value = slider_->sliderPosition() / 100.0;
    // Raising the slider above 0 while muted also unmutes. Moving it to 0 leaves the mute flag
    // alone.
    if (voice_.state().screenShareMuted && value > 0)
      detached(voice_.setScreenShareMuted(false), "share unmute");
    detached(voice_.setScreenShareVolume(value), "share volume");
  });
  bottom->addWidget(slider_);
  quality_ = new QToolButton(bottomBar_);
  quality_->setObjectName(QStringLiteral("viewerQuality"));
  quality_->setToolTip(QStringLiteral("画质"));
  quality_->setPopupMode(QToolButton::InstantPopup);
  quality_->setStyleSheet(QStringLiteral(
      "QToolButton { color: white; background: transparent; border: 1px solid rgba(255,255,255,90);"
      " border-radius: 6px; padding: 2px 10px; min-width: 0; min-height: 0; }"
      "QToolButton::menu-indicator { image: none; width: 0; }"));
  quality_->setMenu(new QMenu(quality_));
  bottom->addWidget(quality_);
  refresh_ = new ShareGlyphButton(ShareGlyph::refresh, QStringLiteral("刷新"), [this] {
    detached(voice_.refreshScreenShareSubscription(), "share refresh");
  }, bottomBar_);
  bottom->addWidget(refresh_);
  bottom->addStretch(1);
  pip_ = new ShareGlyphButton(ShareGlyph::pip, QStringLiteral("小窗"), [this] {
    // Fullscreen is left before handing over to the small player.
    if (osFullscreen_) setFullscreen(false);
    if (onPip_) onPip_();
  }, bottomBar_);
  bottom->addWidget(pip_);
  fullscreen_ = new ShareGlyphButton(ShareGlyph::fullscreen, QStringLiteral("全屏"), [this] {
    setFullscreen(!osFullscreen_);
  }, bottomBar_);
  bottom->addWidget(fullscreen_);

  // The bars start hidden and flagged hidden, matching controlsShown_ being false. The filter
  // tracks hover over the bars themselves.
  for (QWidget* bar : {topBar_, bottomBar_}) {
    bar->setMouseTracking(true);
    bar->installEventFilter(this);
    bar->setProperty("controlsHidden", true);
    bar->hide();
  }
  subscription_ = container_.listen(voiceRoomProvider, [this](const VoiceRoomState&) { render(); });
  render();
}

ScreenShareViewer::~ScreenShareViewer() {
  subscription_.close();
}

// Fits a 16:9 box inside 92% of the width (clamped to 320–1280) and 82% of the height (clamped to
// 240–900). For example, 1600×900 gives a maximum width of 1280 and a maximum height of 738, so
// the box is min(1280, 1312) wide: 1280×720.
QSizeF ScreenShareViewer::framedSize(const QSizeF& window) {
  const double maxW = std::clamp(window.width() * 0.92, 320.0, 1280.0);
  const double maxH = std::clamp(window.height() * 0.82, 240.0, 900.0);
  const double w = std::min(maxW, maxH * 16.0 / 9.0);
  return {w, w * 9.0 / 16.0};
}

QString ScreenShareViewer::title() const {
  return title_->text();
}

void ScreenShareViewer::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Focus is taken on every show, so keys reach the viewer.
  setFocus(Qt::PopupFocusReason);
  if (!firstShow_) return;
  firstShow_ = false;
  // After the first frame: the window's state and the current quality (re-checked).
  QTimer::singleShot(0, this, [this] {
    readFullscreen();
    detached(voice_.setScreenShareViewerQuality(voice_.state().screenShareViewerQuality),
             "viewer quality");
  });
}

void ScreenShareViewer::resizeEvent(QResizeEvent*) {
  // The bars overlay the video instead of taking space from it.
  video_->setGeometry(rect());
  topBar_->setGeometry(0, 0, width(), kTopBarHeight);
  bottomBar_->setGeometry(0, height() - kBottomBarHeight, width(), kBottomBarHeight);
  // Re-elided on every resize, against the label's current width.
  title_->setText(QFontMetrics(title_->font())
                      .elidedText(sharerName_.value_or(QStringLiteral("成员")) +
                                      QStringLiteral("的屏幕共享"),
                                  Qt::ElideRight, std::max(0, title_->width())));
  // The rounded mask applies only when windowed; in fullscreen the whole rectangle shows.
  if (osFullscreen_) {
    clearMask();
  } else {
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect()), 12, 12);
    // The mask clips both painting and mouse input to the 12 px rounded card.
    setMask(QRegion(rounded.toFillPolygon().toPolygon()));
  }
}

void ScreenShareViewer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
}

void ScreenShareViewer::render() {
  const VoiceRoomState& s = voice_.state();
  // Sound, volume and refresh need a connected room; the quality, pip and fullscreen buttons stay
  // enabled.
  const bool connected = s.status == VoiceConnectionStatus::connected;
  sound_->setGlyph(soundGlyph(s));
  sound_->setToolTip(s.screenShareMuted ? QStringLiteral("取消静音") : QStringLiteral("静音"));
  sound_->setAccessibleName(sound_->toolTip());
  sound_->setEnabled(connected);
  slider_->setEnabled(connected);
  refresh_->setEnabled(connected);
  // Left alone while the user holds it, so an incoming state does not fight the drag. The blocker
  // keeps this setValue from emitting signals.
  if (!slider_->isSliderDown()) {
    const QSignalBlocker quiet(slider_);
    // Muted shows 0; otherwise the volume is rounded to a percent, e.g. 0.37 becomes 37.
    slider_->setValue(s.screenShareMuted ? 0 : int(std::lround(s.screenShareVolume * 100)));
  }
  quality_->setText(ScreenShareViewerQualityX::shortLabel(s.screenShareViewerQuality));
  // Rebuilt on every state change, so the entries follow the publisher's tier and the check mark
  // follows the current choice.
  rebuildQualityMenu();
  // The title keeps its text even before the first layout.
  if (title_->text().isEmpty())
    title_->setText(sharerName_.value_or(QStringLiteral("成员")) + QStringLiteral("的屏幕共享"));
}

void ScreenShareViewer::rebuildQualityMenu() {
  const VoiceRoomState& s = voice_.state();
  QMenu* menu = quality_->menu();
  // The old entries are cleared before the list is rebuilt.
  menu->clear();
  for (const ScreenShareViewerQuality q :
       ScreenShareViewerQualityX::availableFor(s.publisherScreenShareQuality)) {
    QString text = ScreenShareViewerQualityX::menuLabel(q, s.publisherScreenShareQuality);
    if (q == s.screenShareViewerQuality) text += QStringLiteral("  ✓");
    menu->addAction(text, this, [this, q] {
      detached(voice_.setScreenShareViewerQuality(q), "viewer quality");
    });
  }
}

// Glyph and tooltip are refreshed on every call. framingChanged is emitted only on a real change,
// and the dialog then re-places the viewer.
void ScreenShareViewer::readFullscreen() {
  const bool now = isFullscreen(windowManager_);
  fullscreen_->setGlyph(now ? ShareGlyph::fullscreenExit : ShareGlyph::fullscreen);
  fullscreen_->setToolTip(now ? QStringLiteral("退出全屏") : QStringLiteral("全屏"));
  fullscreen_->setAccessibleName(fullscreen_->toolTip());
  if (now == osFullscreen_) return;
  osFullscreen_ = now;
  emit framingChanged();
}

void ScreenShareViewer::setFullscreen(bool on) {
  if (on)
    enterFullscreen(windowManager_);
  else
    exitFullscreen(windowManager_);
  // The state is read back instead of trusting on, so osFullscreen_ follows the window manager.
  readFullscreen();
}

void ScreenShareViewer::_close() {
  // Fullscreen is left first so the window is not kept fullscreen after the viewer goes.
  if (osFullscreen_) setFullscreen(false);
  if (onClose_) onClose_();
}

void ScreenShareViewer::updateControls() {
  // The bars show while the pointer is in either zone or bar, while the slider is held, or while
  // pinned from the keyboard.
  const bool show = topHover_ || bottomHover_ || sliderDragging_ || controlsPinned_;
  // Only a transition starts fades, so repeated mouse moves do not restart them.
  if (show == controlsShown_) return;
  controlsShown_ = show;
  for (QWidget* bar : {topBar_, bottomBar_}) {
    // Set before the fade so its finished handler sees the latest intent.
    bar->setProperty("controlsHidden", !show);
    // A bar is shown before fading in; hiding waits for the end of the fade-out.
    if (show) bar->show();
    fade(bar, show, kControlsFadeMs);
  }
}

void ScreenShareViewer::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      if (osFullscreen_) {
        setFullscreen(false);
        event->accept();
        return;
      }
      // The ignored key passes on to the parent.
      event->ignore();  // the dialog closes
      return;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Space or Enter toggles a pin that keeps the bars shown whatever the pointer does.
      controlsPinned_ = !controlsPinned_;
      updateControls();
      event->accept();
      return;
    default:
      event->ignore();
  }
}

void ScreenShareViewer::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // Only the right end of the top edge reveals the top bar.
  const QRect topZone(width() - kTopHotZone.width(), 0, kTopHotZone.width(), kTopHotZone.height());
  const QRect bottomZone(0, height() - kBottomHotZone, width(), kBottomHotZone);
  // Being over a visible bar also counts. Once the top bar shows, its left part beyond the 220 px
  // corner keeps it shown.
  topHover_ = topZone.contains(at) || (topBar_->isVisible() && topBar_->geometry().contains(at));
  bottomHover_ =
      bottomZone.contains(at) || (bottomBar_->isVisible() && bottomBar_->geometry().contains(at));
  updateControls();
}

void ScreenShareViewer::leaveEvent(QEvent*) {
  // Leaving into a bar keeps it: the bar's own enter event says so.
  const QPoint at = mapFromGlobal(QCursor::pos());
  if (rect().contains(at)) return;
  topHover_ = false;
  bottomHover_ = false;
  updateControls();
}

bool ScreenShareViewer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == topBar_ || watched == bottomBar_) {
    const bool top = watched == topBar_;
    // Entering or moving over a bar marks it hovered, and leaving clears the mark. The event
    // always goes on unfiltered.
    if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) {
      (top ? topHover_ : bottomHover_) = true;
      updateControls();
    } else if (event->type() == QEvent::Leave) {
      (top ? topHover_ : bottomHover_) = false;
      updateControls();
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- dialog -------------------------------------------------------------------------------------

ScreenShareViewerDialog::ScreenShareViewerDialog(state::Container& container,
                                                 std::shared_ptr<livekit::VideoTrack> track,
                                                 std::optional<QString> sharerName,
                                                 QWidget* window)
    : QWidget(window) {
  setObjectName(QStringLiteral("ScreenShareViewerDialog"));
  setAccessibleName(QStringLiteral("关闭屏幕共享观看"));
  // Closing gives no result; the pip button gives "pip".
  viewer_ = new ScreenShareViewer(
      container, std::move(track), std::move(sharerName), [this] { closeWith(std::nullopt); },
      [this] { closeWith(QStringLiteral("pip")); }, this);
  connect(viewer_, &ScreenShareViewer::framingChanged, this, &ScreenShareViewerDialog::place);
  // Window resizes are watched so the dialog keeps covering the window.
  window->installEventFilter(this);
  setGeometry(window->rect());
  place();
  raise();
  show();
  fade(this, true, kDialogFadeMs);
  viewer_->setFocus(Qt::PopupFocusReason);
}

void ScreenShareViewerDialog::place() {
  // In fullscreen the viewer fills the whole dialog.
  if (viewer_->osFullscreen()) {
    viewer_->setGeometry(rect());
    return;
  }
  // The box is the dialog less 24 px margins on each side, never negative. For example, a 1600×900
  // dialog gives a 1280×720 frame, centred at (160, 90).
  const QSizeF box(std::max(0, width() - 2 * kMargin), std::max(0, height() - 2 * kMargin));
  // boundedTo caps each side separately, so a very small dialog can yield a frame that is not
  // 16:9.
  const QSizeF framed = ScreenShareViewer::framedSize(QSizeF(size())).boundedTo(box);
  const QPointF topLeft =
      QRectF(rect()).center() - QPointF(framed.width() / 2, framed.height() / 2);
  viewer_->setGeometry(QRectF(topLeft, framed).toRect());
}

void ScreenShareViewerDialog::closeWith(std::optional<QString> result) {
  // Only the first close emits finished; later calls do nothing.
  if (closing_) return;
  closing_ = true;
  // No result is sent as an empty text with the flag false.
  emit finished(result.value_or(QString()), result.has_value());
  // Clicks pass through the dialog while it fades out.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  fade(this, false, kDialogFadeMs);
  // The dialog is deleted once the fade-out time has passed.
  QTimer::singleShot(kDialogFadeMs, this, &QObject::deleteLater);
}

void ScreenShareViewerDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The dim layer has an alpha of 140 (0.55 × 255, truncated).
  p.fillRect(rect(), QColor(0, 0, 0, int(0.55 * 255)));
}

void ScreenShareViewerDialog::mousePressEvent(QMouseEvent* event) {
  // Closes only when both the press and the release land outside the viewer, so a drag that starts
  // inside and ends outside does not close it.
  pressedOnBarrier_ = !viewer_->geometry().contains(event->position().toPoint());
  event->accept();
}

void ScreenShareViewerDialog::mouseReleaseEvent(QMouseEvent* event) {
  const bool outside = !viewer_->geometry().contains(event->position().toPoint());
  if (pressedOnBarrier_ && outside) closeWith(std::nullopt);
  pressedOnBarrier_ = false;
  event->accept();
}

void ScreenShareViewerDialog::keyPressEvent(QKeyEvent* event) {
  // What the viewer leaves: Escape closes as a click on the barrier does.
  if (event->key() == Qt::Key_Escape) {
    closeWith(std::nullopt);
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool ScreenShareViewerDialog::eventFilter(QObject* watched, QEvent* event) {
  // The dialog follows the window's size and re-places the viewer.
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    place();
  }
  return QWidget::eventFilter(watched, event);
}

// Returns the first direct child dialog of the window that is not closing, so one still fading out
// is skipped. Returns null without a context or window.
ScreenShareViewerDialog* openScreenShareViewerDialog(QWidget* context) {
  if (!context || !context->window()) return nullptr;
  for (auto* d : context->window()->findChildren<ScreenShareViewerDialog*>(
           QString(), Qt::FindDirectChildrenOnly)) {
    if (!d->isClosing()) return d;
  }
  return nullptr;
}

namespace {

// Resumes its awaiter once: the dialog's result, or none when the dialog went away first.
class ViewerWaiter : public QObject {
  Q_OBJECT
 signals:
  void done(const QString& result, bool hasResult);
};

}  // namespace

QCoro::Task<void> openScreenShareViewer(QWidget* context, state::Container& container,
                                        std::optional<QString> sharerName,
                                        std::shared_ptr<livekit::VideoTrack> track) {
  // Tracks whether the caller survives the await below.
  QPointer<QWidget> caller(context);
  VoiceRoomController& voice = container.notifier(voiceRoomProvider);
  const auto alive = voice.lifetime();
  // Theater is set before opening, whatever the current mode.
  co_await voice.setScreenShareWatchMode(ScreenShareWatchMode::theater);
  if (alive.expired()) co_return;
  // If the caller is gone, the mode returns to idle and no dialog opens.
  if (!caller || !caller->window()) {
    co_await voice.setScreenShareWatchMode(ScreenShareWatchMode::idle);
    co_return;
  }
  // Read before the wait, so fullscreen can be left afterwards.
  WindowManager* windowManager = container.read(windowManagerProvider);

  std::optional<QString> result;
  try {
    auto* dialog =
        new ScreenShareViewerDialog(container, std::move(track), sharerName, caller->window());
    // The waiter belongs to the coroutine and is destroyed at its end, which drops both
    // connections.
    auto waiter = std::make_unique<ViewerWaiter>();
    ViewerWaiter* w = waiter.get();
    QObject::connect(dialog, &ScreenShareViewerDialog::finished, w, &ViewerWaiter::done);
    // Queued, so a dialog destroyed without a close still resumes the wait with no result, after
    // any finished it already sent.
    QObject::connect(
        dialog, &QObject::destroyed, w, [w] { emit w->done(QString(), false); },
        Qt::QueuedConnection);
    // Resumes on the first done only; later emissions are not awaited.
    const auto [text, hasResult] = co_await qCoro(w, &ViewerWaiter::done);
    if (hasResult) result = text;
  } catch (...) {
    // A failure while showing counts as no result.
  }
  if (alive.expired()) co_return;
  // The pip result moves to the small player. The viewer's pip button has already left fullscreen.
  if (result == QStringLiteral("pip")) {
    co_await voice.setScreenShareWatchMode(ScreenShareWatchMode::pip);
    co_return;
  }
  // Only theater drops to idle; a mode changed elsewhere in the meantime is kept.
  if (voice.state().screenShareWatchMode == ScreenShareWatchMode::theater)
    co_await voice.setScreenShareWatchMode(ScreenShareWatchMode::idle);
  // Fullscreen is left on every ending except pip, including a barrier click or a destroyed
  // dialog.
  exitFullscreen(windowManager);
}

}  // namespace qorvel

#include "screen_share_viewer.moc"
