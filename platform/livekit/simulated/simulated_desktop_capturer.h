#pragma once

// A desktop capturer for tests: sources are scripted, every notification is raised by hand, and
// listing can be made to fail.

#include "platform/livekit/desktop_capturer.h"

#include <memory>
#include <optional>

namespace qorvel::livekit {

class SimulatedDesktopCapturer : public DesktopCapturer {
  Q_OBJECT
 public:
  QCoro::Task<QList<DesktopSource>> sources(QList<DesktopSourceType> types) override;
  QCoro::Task<void> refresh(QList<DesktopSourceType> types) override;
  // Frames of one grey that steps with each frame, at the request's size (640×360 when empty)
  // and rate, from a thread of the session's own. An id not listed ends at once; remove() ends
  // the captures of the source it removes.
  std::unique_ptr<CaptureSession> startCapture(
      const CaptureRequest& request, std::function<void(const CaptureFrame&)> onFrame,
      std::function<void(const QString& reason)> onEnded) override;

  // Scripting: each changes the list and raises the matching notification.
  void add(const DesktopSource& source);
  void remove(const QString& id);
  void rename(const QString& id, const QString& name);
  void setThumbnail(const QString& id, const QByteArray& thumbnail);
  // The next listing throws LiveKitError with this message.
  void failNextListing(const QString& message) { failure_ = message; }
  // Listings wait until released, as a slow capturer's do.
  void holdListings() { holding_ = true; }
  void releaseListings() {
    holding_ = false;
    emit listingsReleased();
  }

  // Inspection: the types asked for by each call, in order.
  QList<QList<DesktopSourceType>> listings() const { return listings_; }
  QList<QList<DesktopSourceType>> refreshes() const { return refreshes_; }
  int receiverCount() const;
  int runningCaptures() const;

  class Captures;

 signals:
  void listingsReleased();

 private:
  qsizetype indexOf(const QString& id) const;
  QList<DesktopSource> sources_;
  std::optional<QString> failure_;
  bool holding_ = false;
  QList<QList<DesktopSourceType>> listings_;
  QList<QList<DesktopSourceType>> refreshes_;
  std::shared_ptr<Captures> captures_;
};

}  // namespace qorvel::livekit
