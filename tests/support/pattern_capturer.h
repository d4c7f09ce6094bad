#pragma once

// A desktop capturer for tests and benchmarks: one source whose frames are a moving test
// pattern (a white bar sweeping over a flat colour), at the request's size and rate, from a
// thread of each capture's own.

#include "platform/livekit/desktop_capturer.h"

#include <QColor>
#include <QImage>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace qorvel::testing {

class PatternCapturer : public livekit::DesktopCapturer {
 public:
  static inline const QString kSourceId = QStringLiteral("pattern:0");
  // The pattern's background; the bar takes a twentieth of the width.
  static inline const QColor kColour = QColor(40, 160, 220);
  static constexpr int kBarFraction = 20;

  QCoro::Task<QList<livekit::DesktopSource>> sources(
      QList<livekit::DesktopSourceType> types) override;
  QCoro::Task<void> refresh(QList<livekit::DesktopSourceType>) override { co_return; }
  // An unknown id ends at once.
  std::unique_ptr<livekit::CaptureSession> startCapture(
      const livekit::CaptureRequest& request,
      std::function<void(const livekit::CaptureFrame&)> onFrame,
      std::function<void(const QString& reason)> onEnded) override;

  // Marked frames carry their number in a row of black and white blocks at the top left (see
  // readMarker), and each one's capture time is reported: for latency measurements.
  void markFrames(std::function<void(quint32 number, qint64 capturedUs)> onCaptured) {
    onCaptured_ = std::move(onCaptured);
  }
  // The number a marked frame carries (read at `scale` of the captured size), or none.
  static std::optional<quint32> readMarker(const QImage& frame, double scale = 1.0);
  static constexpr int kMarkerBits = 16;
  static constexpr int kMarkerBlock = 48;

  // Ends every running capture, as a closed source would.
  void endAll(const QString& reason);
  int running() const;
  // Frames delivered so far, by every capture.
  std::shared_ptr<std::atomic<quint64>> delivered() const { return delivered_; }

 private:
  class Session;
  mutable std::mutex mutex_;
  QList<Session*> sessions_;
  std::function<void(quint32, qint64)> onCaptured_;
  std::shared_ptr<std::atomic<quint64>> delivered_ = std::make_shared<std::atomic<quint64>>(0);
};

}  // namespace qorvel::testing
