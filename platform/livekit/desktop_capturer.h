#pragma once

// The desktop capturer: the screens and windows a screen share can show, with thumbnails.
// A source's id is what ScreenShareCaptureOptions::sourceId takes.

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace qorvel::livekit {

enum class DesktopSourceType { screen, window };

struct DesktopSource {
  QString id{};
  QString name{};
  DesktopSourceType type = DesktopSourceType::screen;
  QByteArray thumbnail{};  // an encoded image (PNG); empty until the first one is made
  bool operator==(const DesktopSource&) const = default;
};

// One captured frame; its pixels are valid only during the onFrame call.
struct CaptureFrame {
  const uchar* bgrx = nullptr;  // 32-bit BGRX rows
  int width = 0, height = 0, stride = 0;
  qint64 timestampUs = 0;  // monotonic
};

// What to capture: a source's id, the largest size to deliver (scaled down keeping the aspect;
// an empty size delivers the source's own) and the frame rate.
struct CaptureRequest {
  QString sourceId{};
  QSize maxSize{};
  int fps = 30;
};

// A running capture. Destroying it stops the capture and waits for its work, so neither callback
// runs once the destructor has returned.
class CaptureSession {
 public:
  virtual ~CaptureSession() = default;
};

// Lives on the thread that made it; notifications are emitted there.
class DesktopCapturer : public QObject {
  Q_OBJECT
 public:
  // The current sources of these types; throws LiveKitError when they cannot be listed.
  virtual QCoro::Task<QList<DesktopSource>> sources(QList<DesktopSourceType> types) = 0;
  // Looks again; what changed arrives as the notifications below.
  virtual QCoro::Task<void> refresh(QList<DesktopSourceType> types) = 0;

  // Starts capturing a source. onFrame runs on the capture thread, never again before the
  // previous call returned (a slow consumer drops frames, nothing queues). onEnded runs once,
  // on the capture thread, with a reason, when the source goes or cannot be captured (also for
  // an unknown id); it is not called for a session destroyed by its owner. Either callback may
  // run before this returns.
  virtual std::unique_ptr<CaptureSession> startCapture(
      const CaptureRequest& request, std::function<void(const CaptureFrame&)> onFrame,
      std::function<void(const QString& reason)> onEnded) = 0;

 signals:
  void sourceAdded(const qorvel::livekit::DesktopSource& source);
  void sourceRemoved(const qorvel::livekit::DesktopSource& source);
  void nameChanged(const qorvel::livekit::DesktopSource& source);
  void thumbnailChanged(const qorvel::livekit::DesktopSource& source);
};

// The capturer of this platform: the screens Qt knows (thumbnails grabbed from them). Windows of
// other programs are not listed here yet.
std::shared_ptr<DesktopCapturer> createDesktopCapturer();

}  // namespace qorvel::livekit
