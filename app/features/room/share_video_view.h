#pragma once

#include <QWidget>

#include <memory>

namespace qorvel {

namespace livekit {
class VideoTrack;
}

// A share's picture on black, fitted inside without cropping and never mirrored; it repaints
// with every new frame of its track.
class ShareVideoView : public QWidget {
  Q_OBJECT
 public:
  explicit ShareVideoView(std::shared_ptr<livekit::VideoTrack> track, QWidget* parent = nullptr);
  const std::shared_ptr<livekit::VideoTrack>& track() const { return track_; }
  // Where the frame lands inside `area` (empty before the first frame).
  static QRectF fittedFrame(const QSizeF& frame, const QRectF& area);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::shared_ptr<livekit::VideoTrack> track_;
};

}  // namespace qorvel
