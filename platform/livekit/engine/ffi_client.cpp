/*
 * Loads the engine library with dlopen, after a helper stub whose symbols are made global, and
 * wraps its four C entry points in one client per process. A synchronous request serializes a
 * protobuf, parses the reply and releases the engine's reply handle. Events arrive in onEvent on
 * engine threads. Audio and video frames and audio capture completions are handled there under
 * audioMutex_, log records go to Qt logging, and everything else is posted to the client's thread.
 * There, dispatch routes room events to their listeners and matches async completions to coroutine
 * waiters, parking ones that arrive early and releasing what forgotten calls were given. dispose
 * shuts the engine down and wakes every waiter with null.
 */
#include "platform/livekit/engine/ffi_client.h"
#include "platform/livekit/log_category.h"

#include "livekit_ffi.pb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>

#include <dlfcn.h>

#include <coroutine>

Q_LOGGING_CATEGORY(lcLiveKit, "qorvel.livekit", QtInfoMsg)

namespace qorvel::livekit {

namespace {

using InitializeFn = void (*)(void (*)(const quint8*, size_t), bool, const char*, const char*);
using RequestFn = quint64 (*)(const quint8*, size_t, const quint8**, size_t*);
using DropHandleFn = bool (*)(quint64);
using DisposeFn = void (*)();

// The engine is one per process, and so is the client that owns it.
std::mutex g_mutex;
// Weak, so the process-wide slot never keeps the client alive.
std::weak_ptr<FfiClient> g_client;
// Cleared by dispose and by the destructor, so onEvent stops delivering as soon as either runs,
// even while g_client can still be locked.
FfiClient* g_raw = nullptr;  // read by the engine's threads; guarded by g_mutex

// Looks first at the environment variable, then for the stub beside the executable, then at the
// build-time path.
QString napiStubPath() {
  const QString env = qEnvironmentVariable("QORVEL_NAPI_STUB");
  if (!env.isEmpty()) return env;
  const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/libqorvel_napi_stub.so");
  if (QFileInfo::exists(beside)) return beside;
  return QStringLiteral(QORVEL_NAPI_STUB_PATH);
}

LiveKitError unavailable(const QString& path, const QString& why) {
  return LiveKitError(LiveKitError::Code::engineUnavailable,
                      QStringLiteral("无法加载语音引擎（%1）：%2").arg(path, why));
}

}  // namespace

struct FfiClient::Api {
  void* stub = nullptr;
  void* lib = nullptr;
  InitializeFn initialize = nullptr;
  RequestFn request = nullptr;
  DropHandleFn dropHandle = nullptr;
  DisposeFn dispose = nullptr;
};

// Owns one engine handle. Id 0 or a missing client means nothing is dropped.
FfiHandle::FfiHandle(std::shared_ptr<FfiClient> client, quint64 id)
    : client_(std::move(client)), id_(id) {}

FfiHandle::~FfiHandle() {
  if (client_ && id_ != 0) client_->dropHandle(id_);
}

QString FfiClient::defaultEnginePath() {
  const QString env = qEnvironmentVariable("QORVEL_LIVEKIT_ENGINE");
  if (!env.isEmpty()) return env;
  return QStringLiteral(QORVEL_LIVEKIT_ENGINE_DEFAULT);
}

std::shared_ptr<FfiClient> FfiClient::current() {
  std::lock_guard lock(g_mutex);
  return g_client.lock();
}

std::shared_ptr<FfiClient> FfiClient::load(const QString& enginePath) {
  // A live client that has not been disposed is reused; otherwise the engine is loaded again.
  if (auto existing = current(); existing && !existing->disposed_) return existing;

  QElapsedTimer timer;
  timer.start();
  if (!QFileInfo::exists(enginePath))
    throw unavailable(enginePath, QStringLiteral("文件不存在，请运行 scripts/install-deps"));
  auto api = std::make_unique<Api>();
  const QString stub = napiStubPath();
  // Loaded globally and before the engine, so the engine can resolve symbols from it.
  api->stub = dlopen(QFile::encodeName(stub).constData(), RTLD_NOW | RTLD_GLOBAL);
  if (!api->stub) throw unavailable(stub, QString::fromLocal8Bit(dlerror()));
  api->lib = dlopen(QFile::encodeName(enginePath).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!api->lib) throw unavailable(enginePath, QString::fromLocal8Bit(dlerror()));
  api->initialize = reinterpret_cast<InitializeFn>(dlsym(api->lib, "livekit_ffi_initialize"));
  api->request = reinterpret_cast<RequestFn>(dlsym(api->lib, "livekit_ffi_request"));
  api->dropHandle = reinterpret_cast<DropHandleFn>(dlsym(api->lib, "livekit_ffi_drop_handle"));
  api->dispose = reinterpret_cast<DisposeFn>(dlsym(api->lib, "livekit_ffi_dispose"));
  // Only the engine library is closed here; the stub stays loaded.
  if (!api->initialize || !api->request || !api->dropHandle || !api->dispose) {
    dlclose(api->lib);
    throw unavailable(enginePath, QStringLiteral("缺少 livekit_ffi 接口"));
  }

  std::shared_ptr<FfiClient> client(new FfiClient(enginePath));
  client->api_ = std::move(api);
  {
    // Published before initialize, so events the engine sends during initialize already find the
    // client.
    std::lock_guard lock(g_mutex);
    g_client = client;
    g_raw = client.get();
  }
  client->api_->initialize(&FfiClient::onEvent, true, "cpp", "0.1.0");
  // Nanoseconds converted to milliseconds.
  client->loadMs_ = timer.nsecsElapsed() / 1e6;
  qCInfo(lcLiveKit) << "engine loaded from" << enginePath << "in" << client->loadMs_ << "ms";
  return client;
}

FfiClient::FfiClient(QString path) : path_(std::move(path)) {}

FfiClient::~FfiClient() {
  {
    std::lock_guard lock(g_mutex);
    // Only clears the slot if it still points at this client, not at a newer one.
    if (g_raw == this) g_raw = nullptr;
  }
  // The library stays loaded: the engine's threads may outlive the client.
}

void FfiClient::dispose() {
  // Only the first call does anything.
  if (disposed_.exchange(true)) return;
  api_->dispose();
  {
    std::lock_guard lock(g_mutex);
    if (g_raw == this) g_raw = nullptr;
  }
  std::lock_guard lock(audioMutex_);
  audioSinks_.clear();
  videoSinks_.clear();
  // The waiters are taken out first, so resumed coroutines cannot change the map while it is being
  // walked. A null event makes awaitCallback throw `cancelled`.
  auto waiters = std::exchange(waiters_, {});
  for (auto& w : waiters) w(nullptr);
}

lkffi::FfiResponse FfiClient::request(const lkffi::FfiRequest& req) {
  if (disposed_)
    throw LiveKitError(LiveKitError::Code::disposed, QStringLiteral("the engine was shut down"));
  const std::string bytes = req.SerializeAsString();
  const quint8* resPtr = nullptr;
  size_t resLen = 0;
  const quint64 handle =
      api_->request(reinterpret_cast<const quint8*>(bytes.data()), bytes.size(), &resPtr, &resLen);
  // A zero handle means the engine refused the request; the message mentions the request's case
  // number.
  if (handle == 0)
    throw LiveKitError(LiveKitError::Code::failed,
                       QStringLiteral("the engine rejected request %1").arg(req.message_case()));
  lkffi::FfiResponse res;
  const bool ok = res.ParseFromArray(resPtr, int(resLen));
  // The reply handle is released whether or not parsing succeeded.
  api_->dropHandle(handle);
  if (!ok)
    throw LiveKitError(LiveKitError::Code::failed, QStringLiteral("unreadable engine response"));
  return res;
}

bool FfiClient::dropHandle(quint64 id) {
  // Does nothing after dispose, so handles that outlive the engine are harmless.
  if (disposed_ || !api_) return false;
  return api_->dropHandle(id);
}

namespace {

struct CallbackAwaiter {
  FfiClient* client;
  QHash<quint64, std::shared_ptr<lkffi::FfiEvent>>* early;
  QHash<quint64, std::function<void(std::shared_ptr<lkffi::FfiEvent>)>>* waiters;
  quint64 id;
  std::shared_ptr<lkffi::FfiEvent> result;

  // Takes an event parked in early_ if there is one. After dispose it completes at once with a
  // null result.
  bool await_ready() {
    if (auto it = early->find(id); it != early->end()) {
      result = *it;
      early->erase(it);
      return true;
    }
    return client->isDisposed();
  }
  void await_suspend(std::coroutine_handle<> h) {
    // The coroutine resumes on whatever thread calls the waiter: dispatch, forget or dispose.
    // Capturing this works because the awaiter lives in the suspended coroutine frame.
    waiters->insert(id, [this, h](std::shared_ptr<lkffi::FfiEvent> ev) {
      result = std::move(ev);
      h.resume();
    });
  }
  std::shared_ptr<lkffi::FfiEvent> await_resume() { return std::move(result); }
};

}  // namespace

QCoro::Task<std::shared_ptr<lkffi::FfiEvent>> FfiClient::awaitCallback(quint64 asyncId) {
  // Keeps the client alive while the coroutine is suspended.
  auto self = shared_from_this();
  auto event = co_await CallbackAwaiter{this, &early_, &waiters_, asyncId, nullptr};
  if (!event)
    throw LiveKitError(LiveKitError::Code::cancelled, QStringLiteral("the engine call was dropped"));
  co_return event;
}

void FfiClient::forget(quint64 asyncId) {
  early_.remove(asyncId);
  // Marks the id so that dispatch later releases what its completion carries, and wakes any waiter
  // with null.
  forgotten_.insert(asyncId, true);
  if (auto w = waiters_.take(asyncId)) w(nullptr);
}

int FfiClient::pendingCallbacks() const { return waiters_.size(); }

void FfiClient::setRoomListener(quint64 roomHandle,
                                std::function<void(const lkffi::RoomEvent&)> listener) {
  roomListeners_.insert(roomHandle, std::move(listener));
}

void FfiClient::removeRoomListener(quint64 roomHandle) { roomListeners_.remove(roomHandle); }

// Sinks are held by shared_ptr so that delivery can call them outside the lock.
void FfiClient::setAudioSink(quint64 streamHandle, AudioSink sink) {
  std::lock_guard lock(audioMutex_);
  audioSinks_[streamHandle] = std::make_shared<AudioSink>(std::move(sink));
}

void FfiClient::removeAudioSink(quint64 streamHandle) {
  // Declared before the lock, so the removed sink is destroyed after audioMutex_ is released.
  std::shared_ptr<AudioSink> old;
  std::lock_guard lock(audioMutex_);
  auto it = audioSinks_.find(streamHandle);
  if (it == audioSinks_.end()) return;
  old = std::move(it->second);
  audioSinks_.erase(it);
}

void FfiClient::setVideoSink(quint64 streamHandle, VideoSink sink) {
  std::lock_guard lock(audioMutex_);
  videoSinks_[streamHandle] = std::make_shared<VideoSink>(std::move(sink));
}

void FfiClient::removeVideoSink(quint64 streamHandle) {
  std::shared_ptr<VideoSink> old;
  std::lock_guard lock(audioMutex_);
  auto it = videoSinks_.find(streamHandle);
  if (it == videoSinks_.end()) return;
  old = std::move(it->second);
  videoSinks_.erase(it);
}

void FfiClient::onCaptureDone(quint64 asyncId, CaptureDone done) {
  std::lock_guard lock(audioMutex_);
  captureDone_[asyncId] = std::move(done);
}

void FfiClient::moveCaptureDone(quint64 from, quint64 to) {
  CaptureDone done;
  std::string error;
  {
    std::lock_guard lock(audioMutex_);
    auto it = captureDone_.find(from);
    // An unknown `from` id is ignored.
    if (it == captureDone_.end()) return;
    done = std::move(it->second);
    captureDone_.erase(it);
    auto early = unclaimedCaptures_.find(to);
    if (early == unclaimedCaptures_.end()) {
      captureDone_[to] = std::move(done);
      return;
    }
    error = std::move(early->second);
    unclaimedCaptures_.erase(early);
  }
  // The early completion's error is passed on outside the lock.
  done(error);
}

void FfiClient::forgetCapture(quint64 asyncId) {
  std::lock_guard lock(audioMutex_);
  captureDone_.erase(asyncId);
}

// Events without an async id give 0, and dispatch ignores them.
static quint64 asyncIdOf(const lkffi::FfiEvent& e) {
  switch (e.message_case()) {
    case lkffi::FfiEvent::kConnect:
      return e.connect().async_id();
    case lkffi::FfiEvent::kDisconnect:
      return e.disconnect().async_id();
    case lkffi::FfiEvent::kDispose:
      return e.dispose().async_id();
    case lkffi::FfiEvent::kPublishTrack:
      return e.publish_track().async_id();
    case lkffi::FfiEvent::kUnpublishTrack:
      return e.unpublish_track().async_id();
    case lkffi::FfiEvent::kPublishData:
      return e.publish_data().async_id();
    case lkffi::FfiEvent::kCaptureAudioFrame:
      return e.capture_audio_frame().async_id();
    case lkffi::FfiEvent::kGetStats:
      return e.get_stats().async_id();
    case lkffi::FfiEvent::kGetSessionStats:
      return e.get_session_stats().async_id();
    default:
      return 0;
  }
}

// Only received audio frames are handled here; other audio stream events go on to dispatch.
bool FfiClient::deliverAudio(const lkffi::FfiEvent& event) {
  if (event.message_case() != lkffi::FfiEvent::kAudioStreamEvent) return false;
  const auto& se = event.audio_stream_event();
  if (se.message_case() != lkffi::AudioStreamEvent::kFrameReceived) return false;
  const auto& frame = se.frame_received().frame();
  std::shared_ptr<AudioSink> sink;
  {
    std::lock_guard lock(audioMutex_);
    auto it = audioSinks_.find(se.stream_handle());
    if (it != audioSinks_.end()) sink = it->second;
  }
  const auto& info = frame.info();
  if (sink)
    (*sink)(reinterpret_cast<const qint16*>(info.data_ptr()), int(info.samples_per_channel()),
            int(info.num_channels()), int(info.sample_rate()));
  // The frame is released as soon as the sink returns, so a sink must copy the samples during the
  // call.
  api_->dropHandle(frame.handle().id());
  return true;
}

bool FfiClient::deliverVideo(const lkffi::FfiEvent& event) {
  if (event.message_case() != lkffi::FfiEvent::kVideoStreamEvent) return false;
  const auto& se = event.video_stream_event();
  // Video stream events that are not frames are consumed here and go no further.
  if (se.message_case() != lkffi::VideoStreamEvent::kFrameReceived) return true;
  const auto& received = se.frame_received();
  const auto& buffer = received.buffer();
  std::shared_ptr<VideoSink> sink;
  {
    std::lock_guard lock(audioMutex_);
    auto it = videoSinks_.find(se.stream_handle());
    if (it != videoSinks_.end()) sink = it->second;
  }
  const auto& info = buffer.info();
  if (sink) {
    VideoFrameView view;
    view.pixels = reinterpret_cast<const uchar*>(info.data_ptr());
    view.width = int(info.width());
    view.height = int(info.height());
    // Without a stride, rows are assumed to be packed at four bytes per pixel.
    view.stride = info.has_stride() ? int(info.stride()) : view.width * 4;
    view.timestampUs = received.timestamp_us();
    (*sink)(view);
  }
  api_->dropHandle(buffer.handle().id());
  return true;
}

void FfiClient::onEvent(const quint8* data, size_t len) {
  auto event = std::make_shared<lkffi::FfiEvent>();
  // An event that cannot be parsed is dropped.
  if (!event->ParseFromArray(data, int(len))) return;
  std::shared_ptr<FfiClient> client;
  {
    std::lock_guard lock(g_mutex);
    if (!g_raw) return;
    client = g_client.lock();
  }
  if (!client || client->disposed_) return;
  if (client->deliverAudio(*event)) return;
  if (client->deliverVideo(*event)) return;
  // A capture's completion goes straight to its source on this thread: the source sends its
  // next frames from there, off the UI thread.
  if (event->message_case() == lkffi::FfiEvent::kCaptureAudioFrame) {
    const auto& cb = event->capture_audio_frame();
    CaptureDone done;
    {
      std::lock_guard lock(client->audioMutex_);
      auto it = client->captureDone_.find(cb.async_id());
      if (it != client->captureDone_.end()) {
        done = std::move(it->second);
        client->captureDone_.erase(it);
      } else if (client->unclaimedCaptures_.size() < 64) {
        client->unclaimedCaptures_[cb.async_id()] = cb.error();
      }
    }
    if (done)
      done(cb.error());
    else if (cb.has_error())
      qCWarning(lcLiveKit) << "audio frame refused:" << cb.error().c_str();
    return;
  }
  if (event->message_case() == lkffi::FfiEvent::kLogs) {
    // The engine's own debug and trace lines are too many to pass on.
    for (const auto& r : event->logs().records()) {
      // Records numbered above LOG_INFO are skipped, LOG_WARN and below are logged as warnings,
      // and LOG_INFO as info.
      if (r.level() > lkffi::LOG_INFO) continue;
      const QString text = QString::fromStdString(r.target() + ": " + r.message());
      if (r.level() <= lkffi::LOG_WARN)
        qCWarning(lcLiveKit).noquote() << text;
      else
        qCInfo(lcLiveKit).noquote() << text;
    }
    return;
  }
  // Queued to the client's thread. The weak pointer makes an event posted before the client was
  // destroyed do nothing.
  QMetaObject::invokeMethod(
      client.get(), [weak = std::weak_ptr<FfiClient>(client), event] {
        if (auto c = weak.lock()) c->dispatch(event);
      },
      Qt::QueuedConnection);
}

void FfiClient::dispatch(std::shared_ptr<lkffi::FfiEvent> event) {
  if (disposed_) return;
  // Keeps the client alive while listeners or waiters run.
  auto self = shared_from_this();
  switch (event->message_case()) {
    case lkffi::FfiEvent::kRoomEvent: {
      const auto it = roomListeners_.constFind(event->room_event().room_handle());
      if (it != roomListeners_.constEnd()) {
        auto listener = *it;  // the listener may remove itself
        listener(event->room_event());
      }
      return;
    }
    case lkffi::FfiEvent::kPanic:
      qCCritical(lcLiveKit) << "engine panic:" << event->panic().message().c_str();
      // Emits panicked with the engine's message.
      emit panicked(QString::fromStdString(event->panic().message()));
      return;
    default:
      break;
  }
  const quint64 id = asyncIdOf(*event);
  if (id == 0) return;
  if (forgotten_.remove(id)) {
    // Nobody waits any more: release what the engine handed over.
    if (event->message_case() == lkffi::FfiEvent::kConnect && event->connect().has_result()) {
      const auto& r = event->connect().result();
      lkffi::FfiRequest req;
      // An abandoned connect still opened a room, so the room is disconnected. The disconnect's
      // own id is also marked forgotten, so its completion is discarded.
      req.mutable_disconnect()->set_room_handle(r.room().handle().id());
      req.mutable_disconnect()->set_request_async_id(nextAsyncId());
      forgotten_.insert(req.disconnect().request_async_id(), true);
      try {
        request(req);
      } catch (const LiveKitError&) {
      }
      // Releases every handle in the result: the local participant, each participant and its
      // publications, then the room.
      dropHandle(r.local_participant().handle().id());
      for (const auto& p : r.participants()) {
        dropHandle(p.participant().handle().id());
        for (const auto& pub : p.publications()) dropHandle(pub.handle().id());
      }
      dropHandle(r.room().handle().id());
    }
    if (event->message_case() == lkffi::FfiEvent::kPublishTrack &&
        event->publish_track().has_publication())
      dropHandle(event->publish_track().publication().handle().id());
    return;
  }
  // With no waiter yet, the event is parked in early_ for a later awaitCallback.
  if (auto w = waiters_.take(id))
    w(event);
  else
    early_.insert(id, event);
}

}  // namespace qorvel::livekit
