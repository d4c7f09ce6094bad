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

QList<QRect> VoiceOverlay::screenMonitors() {
  QList<QRect> monitors;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect g = screen->geometry();
    const double ratio = screen->devicePixelRatio();
    monitors << QRect(g.topLeft() * ratio, g.size() * ratio);
  }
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
  // Native pixels back to the window's own coordinates.
  QRect geometry =
      overlay::overlayGeometry(monitor, state_.scale, state_.position, int(state_.members.size()));
  if (const QScreen* screen = QGuiApplication::screenAt(monitor.center())) {
    const double ratio = screen->devicePixelRatio();
    if (ratio > 0 && ratio != 1.0)
      geometry = QRect(geometry.topLeft() / ratio, geometry.size() / ratio);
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
