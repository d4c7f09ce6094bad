/*
 * Draws one track's latest frame on black, scaled to fit, and repaints on each frameChanged.
 */
#include "features/room/share_video_view.h"

#include "platform/livekit/room.h"

#include <QPainter>

namespace qorvel {

ShareVideoView::ShareVideoView(std::shared_ptr<livekit::VideoTrack> track, QWidget* parent)
    : QWidget(parent), track_(std::move(track)) {
  // paintEvent fills the whole rect black first, so Qt need not clear the background.
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (track_) connect(track_.get(), &livekit::VideoTrack::frameChanged, this, qOverload<>(&QWidget::update));
}

QRectF ShareVideoView::fittedFrame(const QSizeF& frame, const QRectF& area) {
  if (frame.isEmpty() || area.isEmpty()) return {};
  const QSizeF fitted = frame.scaled(area.size(), Qt::KeepAspectRatio);
  // A 1920×1080 frame in an 800×600 area scales to 800×450 and is centred, landing from y 75 to y
  // 525.
  return QRectF(area.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
}

void ShareVideoView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (!track_) return;
  const QImage frame = track_->latestFrame();
  if (frame.isNull()) return;
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(fittedFrame(QSizeF(frame.size()), QRectF(rect())), frame);
}

}  // namespace qorvel
