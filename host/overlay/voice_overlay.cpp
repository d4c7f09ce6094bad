#include "host/overlay/voice_overlay.h"

#include "host/os/foreground_window.h"
#include "host/overlay/overlay_avatar_cache.h"
#include "host/overlay/voice_overlay_layout.h"
#include "host/overlay/voice_overlay_window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace qorvel::host {

VoiceOverlay::VoiceOverlay(QWidget* owner, std::unique_ptr<ForegroundWindowProbe> probe,
                           OverlayAvatarCache* avatars, QObject* parent)
    : QObject(parent), owner_(owner), probe_(std::move(probe)), avatars_(avatars) {
  QPointer<OverlayAvatarCache> cache(avatars);
  window_ = std::make_unique<VoiceOverlayWindow>(
      [cache](const QString& url) { return cache ? cache->cached(url) : QImage(); });
  window_->resize(overlay::overlaySize(state_.scale, 1));
  if (avatars) {
    connect(avatars, &OverlayAvatarCache::settled, this,
            [this](const QString&, const QImage& image) {
              if (!image.isNull() && window_->isVisible()) window_->update();
            });
  }
  timer_.setInterval(kRefreshIntervalMs);
  connect(&timer_, &QTimer::timeout, this, &VoiceOverlay::_reevaluate);
  timer_.start();
}

VoiceOverlay::~VoiceOverlay() {
  timer_.stop();
  window_.reset();
}

namespace {

// Qt keeps a scaled screen's origin in native pixels and divides only its size.
QRect nativeGeometry(const QScreen* screen) {
  const QRect g = screen->geometry();
  return {g.topLeft(), (QSizeF(g.size()) * screen->devicePixelRatio()).toSize()};
}

// A native rectangle on `screen` in Qt's coordinates: measured from the screen's origin and
// divided by its ratio.
QRect toScreenCoordinates(const QRect& native, const QScreen* screen) {
  const double ratio = screen->devicePixelRatio();
  if (ratio <= 0 || ratio == 1.0) return native;
  const QPoint origin = screen->geometry().topLeft();
  const QPointF offset = QPointF(native.topLeft() - origin) / ratio;
  return {origin + offset.toPoint(), (QSizeF(native.size()) / ratio).toSize()};
}

}  // namespace

QList<QRect> VoiceOverlay::screenMonitors() {
  QList<QRect> monitors;
  for (const QScreen* screen : QGuiApplication::screens()) monitors << nativeGeometry(screen);
  return monitors;
}

QCoro::Task<void> VoiceOverlay::loadAvatars(QStringList urls) {
  QPointer<OverlayAvatarCache> cache = avatars_;
  if (cache) co_await cache->loadAll(std::move(urls));
}

void VoiceOverlay::refresh(const VoiceOverlayState& state) {
  state_ = state;
  _reevaluate();
}

void VoiceOverlay::_reevaluate() {
  // The foreground window is asked of the X server in round trips: only while it may matter.
  if (!overlay::overlaySessionShows(state_)) {
    window_->hide();
    return;
  }
  const std::optional<ForegroundWindow> foreground =
      probe_ ? probe_->foregroundWindow() : std::nullopt;
  QRect monitor;
  if (foreground && foreground->frame)
    monitor = overlay::nearestMonitor(monitors_(), *foreground->frame);
  QList<quint64> ownWindows;
  if (owner_ && owner_->internalWinId()) ownWindows << quint64(owner_->internalWinId());
  if (window_->internalWinId()) ownWindows << quint64(window_->internalWinId());
  if (!overlay::overlayShouldShow(state_, foreground, monitor, QCoreApplication::applicationPid(),
                                  ownWindows)) {
    window_->hide();
    return;
  }
  // Placed and drawn in native pixels, as the monitors and the game's window are measured;
  // then put into Qt's coordinates of the screen it stands on.
  QRect geometry =
      overlay::overlayGeometry(monitor, state_.scale, state_.position, int(state_.members.size()));
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (nativeGeometry(screen).contains(geometry.center())) {
      geometry = toScreenCoordinates(geometry, screen);
      break;
    }
  }
  if (avatars_) {
    for (const OverlayMember& member : state_.members) avatars_->request(member.avatarUrl);
  }
  window_->setContent(state_.members, state_.scale, state_.opacity);
  window_->setGeometry(geometry);
  if (!window_->isVisible()) window_->show();
  window_->keepOnTop();
}

}  // namespace qorvel::host
