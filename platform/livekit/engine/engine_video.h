#pragma once

// The engine's video tracks: a screen share published from a desktop capture, and a remote
// track whose decoded frames are kept for the interface. Frames are copied on the thread that
// delivers them and only the newest is handed to the interface thread; nothing queues.

#include "platform/livekit/desktop_capturer.h"
#include "platform/livekit/engine/ffi_client.h"
#include "platform/livekit/engine/ffi_video.h"
#include "platform/livekit/room.h"

#include <QImage>

#include <atomic>
#include <memory>
#include <mutex>

namespace qorvel::livekit {

// The newest frame of a track, written on any thread and read on the interface thread, where
// `changed` runs once for any number of frames that came meanwhile.
class LatestFrame : public std::enable_shared_from_this<LatestFrame> {
 public:
  explicit LatestFrame(QObject* context) : context_(context) {}
  void setListener(std::function<void()> changed) { changed_ = std::move(changed); }
  // Any thread: copies the rows.
  void store(const uchar* bgrx, int width, int height, int stride);
  QImage image() const;
  quint64 frames() const { return frames_.load(); }

 private:
  QObject* context_;  // lives on the interface thread as long as the engine
  std::function<void()> changed_;  // interface thread only
  mutable std::mutex mutex_;
  QImage image_;
  std::atomic<bool> notifying_{false};
  std::atomic<quint64> frames_{0};
};

class EngineRemoteVideoTrack : public RemoteVideoTrack {
 public:
  EngineRemoteVideoTrack(std::shared_ptr<FfiClient> client, HandlePtr handle, QString sid,
                         TrackSource source, bool muted);
  ~EngineRemoteVideoTrack() override;
  QString sid() const override { return sid_; }
  TrackSource source() const override { return source_; }
  bool isMuted() const override { return muted_; }
  QImage latestFrame() const override { return frame_->image(); }
  void setMutedState(bool muted);

 private:
  HandlePtr handle_;
  QString sid_;
  TrackSource source_;
  bool muted_;
  std::shared_ptr<LatestFrame> frame_;
  std::unique_ptr<NativeVideoStream> stream_;
};

// A screen share: a native screencast source at the tier's size, fed from a desktop capture on
// the capture's own thread, and the local track on it.
class EngineScreenShareTrack : public LocalVideoTrack {
 public:
  EngineScreenShareTrack(std::shared_ptr<FfiClient> client, QSize size);
  ~EngineScreenShareTrack() override;
  QString sid() const override { return native_.sid; }
  TrackSource source() const override { return TrackSource::screenShare; }
  bool isMuted() const override { return muted_; }
  QImage latestFrame() const override { return preview_->image(); }
  QCoro::Task<QList<VideoSenderStats>> senderStats() override;

  // Starts the capture; `ended` runs on the interface thread when the source goes.
  void startCapture(DesktopCapturer& capturer, const CaptureRequest& request,
                    std::function<void(const QString& reason)> ended);
  // Stops the capture (waits for its thread); idempotent.
  void stop();
  quint64 nativeHandle() const { return native_.handle->id(); }
  void setMutedState(bool muted);
  quint64 framesPushed() const { return pushed_->load(); }

 private:
  std::shared_ptr<FfiClient> client_;
  std::shared_ptr<NativeVideoSource> source_;
  NativeLocalVideoTrack native_;
  std::shared_ptr<LatestFrame> preview_;
  std::shared_ptr<std::atomic<quint64>> pushed_ = std::make_shared<std::atomic<quint64>>(0);
  std::unique_ptr<CaptureSession> session_;
  bool muted_ = false;
};

}  // namespace qorvel::livekit
