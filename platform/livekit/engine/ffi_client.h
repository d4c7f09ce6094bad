#pragma once

// The one connection of this process to LiveKit's client engine: loads the library, exchanges
// protobuf requests and callbacks with it, and moves its events from the engine's threads to
// the thread that loaded it. Usable on its own (tests and benchmarks speak to it directly).

#include "platform/livekit/types.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace qorvel::lkffi {
class FfiRequest;
class FfiResponse;
class FfiEvent;
class RoomEvent;
class AudioFrameBufferInfo;
}  // namespace qorvel::lkffi

namespace qorvel::livekit {

class FfiClient;

// An engine handle, dropped exactly once when the last owner lets go.
class FfiHandle {
 public:
  FfiHandle(std::shared_ptr<FfiClient> client, quint64 id);
  ~FfiHandle();
  FfiHandle(const FfiHandle&) = delete;
  FfiHandle& operator=(const FfiHandle&) = delete;
  quint64 id() const { return id_; }

 private:
  std::shared_ptr<FfiClient> client_;
  quint64 id_;
};
using HandlePtr = std::shared_ptr<FfiHandle>;

class FfiClient : public QObject, public std::enable_shared_from_this<FfiClient> {
  Q_OBJECT
 public:
  // Where the engine is looked for: QORVEL_LIVEKIT_ENGINE, else the copy install-deps put in
  // the source tree.
  static QString defaultEnginePath();
  // Loads and initialises the engine once per process (later calls return the same client, and
  // enginePath is then ignored). Throws LiveKitError(engineUnavailable) with the reason.
  static std::shared_ptr<FfiClient> load(const QString& enginePath = defaultEnginePath());
  // The loaded client, or null.
  static std::shared_ptr<FfiClient> current();

  ~FfiClient() override;

  // Sends one request and returns its response; the response's own handle is dropped here.
  // Throws LiveKitError(failed) when the engine rejects the request. Safe from any thread.
  lkffi::FfiResponse request(const lkffi::FfiRequest& request);
  // A fresh id for request_async_id; register a waiter with awaitCallback() before sending.
  quint64 nextAsyncId() { return nextAsyncId_.fetch_add(1); }
  // Resolves with the callback event carrying this async id (on the loading thread).
  QCoro::Task<std::shared_ptr<lkffi::FfiEvent>> awaitCallback(quint64 asyncId);
  // Stops waiting for an async id; its callback is dropped when it comes.
  void forget(quint64 asyncId);

  HandlePtr adopt(quint64 id) { return std::make_shared<FfiHandle>(shared_from_this(), id); }
  bool dropHandle(quint64 id);

  // Room events by room handle, delivered on the loading thread.
  void setRoomListener(quint64 roomHandle,
                       std::function<void(const lkffi::RoomEvent&)> listener);
  void removeRoomListener(quint64 roomHandle);

  // Audio frames by stream handle, delivered on the engine's thread (audio stays off the UI
  // thread). The frame's samples are valid during the call only; the frame handle is dropped
  // after it.
  using AudioSink = std::function<void(const qint16* samples, int samplesPerChannel,
                                       int channels, int sampleRate)>;
  void setAudioSink(quint64 streamHandle, AudioSink sink);
  void removeAudioSink(quint64 streamHandle);

  // Video frames by stream handle, delivered on the engine's thread like audio; the pixels are
  // valid during the call only.
  struct VideoFrameView {
    const uchar* pixels = nullptr;  // 32-bit rows in the stream's format
    int width = 0;
    int height = 0;
    int stride = 0;
    qint64 timestampUs = 0;
  };
  using VideoSink = std::function<void(const VideoFrameView& frame)>;
  void setVideoSink(quint64 streamHandle, VideoSink sink);
  void removeVideoSink(quint64 streamHandle);

  // The completion of one pushed audio capture (its request_async_id), called on the engine's
  // thread with the engine's error text, empty on success. Register before sending.
  using CaptureDone = std::function<void(const std::string& error)>;
  void onCaptureDone(quint64 asyncId, CaptureDone done);
  // When the engine answered with an id of its own (a completion that already came under it is
  // delivered now).
  void moveCaptureDone(quint64 from, quint64 to);
  void forgetCapture(quint64 asyncId);

  // Pending callbacks and listeners, for leak checks.
  int pendingCallbacks() const;
  int roomListeners() const { return roomListeners_.size(); }
  QString enginePath() const { return path_; }
  double loadMilliseconds() const { return loadMs_; }

  // Shuts the engine down (blocks until its rooms and tasks are gone). The client is unusable
  // afterwards; load() makes a new one.
  void dispose();
  bool isDisposed() const { return disposed_.load(); }

 signals:
  // The engine reported a panic; rooms should consider themselves lost.
  void panicked(const QString& message);

 private:
  struct Api;
  explicit FfiClient(QString path);
  static void onEvent(const quint8* data, size_t len);
  void dispatch(std::shared_ptr<lkffi::FfiEvent> event);
  bool deliverAudio(const lkffi::FfiEvent& event);
  bool deliverVideo(const lkffi::FfiEvent& event);

  QString path_;
  std::unique_ptr<Api> api_;
  double loadMs_ = 0;
  std::atomic<bool> disposed_{false};
  // Far above the ids the engine hands out itself for requests that carry none.
  std::atomic<quint64> nextAsyncId_{quint64(1) << 48};
  QHash<quint64, std::shared_ptr<lkffi::FfiEvent>> early_;
  QHash<quint64, std::function<void(std::shared_ptr<lkffi::FfiEvent>)>> waiters_;
  QHash<quint64, bool> forgotten_;
  QHash<quint64, std::function<void(const lkffi::RoomEvent&)>> roomListeners_;
  mutable std::mutex audioMutex_;
  std::unordered_map<quint64, std::shared_ptr<AudioSink>> audioSinks_;
  std::unordered_map<quint64, std::shared_ptr<VideoSink>> videoSinks_;
  std::unordered_map<quint64, CaptureDone> captureDone_;
  std::unordered_map<quint64, std::string> unclaimedCaptures_;  // completions nobody had asked for
};

}  // namespace qorvel::livekit
