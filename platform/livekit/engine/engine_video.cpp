/*
 * Hands frames from engine and capture threads to the interface thread, keeping only the newest
 * one. LatestFrame copies each frame under a mutex and queues at most one notification until that
 * notification runs, so a burst of frames produces one `changed` call. The remote track fills its
 * LatestFrame from a NativeVideoStream sink. The screen share pushes every captured frame into its
 * native source and copies a preview at most every kPreviewGapMs. Sender statistics come from an
 * async engine request awaited in a coroutine.
 */
#include "platform/livekit/engine/engine_video.h"

#include "livekit_ffi.pb.h"
#include "platform/livekit/log_category.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <cstring>

namespace qorvel::livekit {

namespace {

// The sharer's own picture is a preview: a few copies a second are enough for it.
constexpr qint64 kPreviewGapMs = 100;

}  // namespace

// Null pixels or a non-positive size are ignored. Each row copies width * 4 bytes from rows that
// are stride bytes apart, so row padding is dropped: width 1920 with stride 8192 copies 7680 bytes
// per row and skips 512.
void LatestFrame::store(const uchar* bgrx, int width, int height, int stride) {
  if (!bgrx || width <= 0 || height <= 0) return;
  // The copy is built outside the lock, so a reader waits only for the move into image_.
  QImage copy(width, height, QImage::Format_RGB32);
  const int row = width * 4;
  for (int y = 0; y < height; ++y)
    std::memcpy(copy.scanLine(y), bgrx + qsizetype(y) * stride, size_t(row));
  {
    std::lock_guard lock(mutex_);
    image_ = std::move(copy);
  }
  // Counts every stored frame, including ones whose notification was merged into an earlier one.
  frames_.fetch_add(1);
  // A notification is already queued and has not run yet; when it runs, image() returns this newer
  // frame.
  if (notifying_.exchange(true)) return;
  QMetaObject::invokeMethod(
      context_, [weak = weak_from_this()] {
        const auto self = weak.lock();
        if (!self) return;
        // Cleared before the listener runs, so a frame stored during the listener queues a fresh
        // notification instead of being missed.
        self->notifying_.store(false);
        if (self->changed_) self->changed_();
      },
      Qt::QueuedConnection);
}

// QImage is implicitly shared, so the copy returned here is cheap, and a later store replaces
// image_ without touching it.
QImage LatestFrame::image() const {
  std::lock_guard lock(mutex_);
  return image_;
}

// ---- remote -------------------------------------------------------------------------------------

EngineRemoteVideoTrack::EngineRemoteVideoTrack(std::shared_ptr<FfiClient> client, HandlePtr handle,
                                               QString sid, TrackSource source, bool muted)
    : handle_(std::move(handle)), sid_(std::move(sid)), source_(source), muted_(muted),
      frame_(std::make_shared<LatestFrame>(client.get())) {
  // The listener captures this; the destructor clears it before the track is gone.
  frame_->setListener([this] { emit frameChanged(); });
  try {
    // The sink holds only a weak pointer, so a late frame never keeps the slot alive or writes
    // into a freed one.
    std::weak_ptr<LatestFrame> weak = frame_;
    stream_ = std::make_unique<NativeVideoStream>(
        std::move(client), handle_->id(), [weak](const FfiClient::VideoFrameView& f) {
          if (auto slot = weak.lock()) slot->store(f.pixels, f.width, f.height, f.stride);
        });
  } catch (const std::exception& e) {
    // The track still exists without a stream, and latestFrame() stays a null image.
    qCWarning(lcLiveKit) << "no video stream for" << sid_ << e.what();
  }
}

EngineRemoteVideoTrack::~EngineRemoteVideoTrack() {
  // The stream goes first, then the listener is cleared, so a queued notification can no longer
  // emit on this destroyed track.
  stream_.reset();
  frame_->setListener(nullptr);
}

// Emits changed even when the value is unchanged.
void EngineRemoteVideoTrack::setMutedState(bool muted) {
  muted_ = muted;
  emit changed();
}

// ---- screen share -------------------------------------------------------------------------------

EngineScreenShareTrack::EngineScreenShareTrack(std::shared_ptr<FfiClient> client, QSize size)
    : client_(client), source_(std::make_shared<NativeVideoSource>(client, size, true)),
      native_(client, *source_, QStringLiteral("screen_share")),
      preview_(std::make_shared<LatestFrame>(client.get())) {
  preview_->setListener([this] { emit frameChanged(); });
}

EngineScreenShareTrack::~EngineScreenShareTrack() {
  // Ends the capture thread before the preview listener is cleared.
  stop();
  preview_->setListener(nullptr);
}

void EngineScreenShareTrack::startCapture(DesktopCapturer& capturer, const CaptureRequest& request,
                                          std::function<void(const QString&)> ended) {
  std::weak_ptr<NativeVideoSource> source = source_;
  std::weak_ptr<LatestFrame> preview = preview_;
  // The counter is shared with the capture callback so that framesPushed() counts across restarts.
  auto pushed = pushed_;
  // One preview timer per capture, shared by the callback's copies.
  auto sincePreview = std::make_shared<QElapsedTimer>();
  auto onFrame = [source, preview, pushed, sincePreview](const CaptureFrame& f) {
    const auto s = source.lock();
    if (!s) return;
    try {
      s->pushBgrx(f.bgrx, f.width, f.height, f.stride, f.timestampUs);
      pushed->fetch_add(1);
    } catch (const std::exception&) {
      // A failed push drops the frame: it is not counted and gives no preview.
      return;
    }
    // The first frame always gives a preview. At 60 fps, with frames about 16.7 ms apart, roughly
    // every sixth frame is copied after that.
    if (!sincePreview->isValid() || sincePreview->elapsed() >= kPreviewGapMs) {
      sincePreview->start();
      if (auto p = preview.lock()) p->store(f.bgrx, f.width, f.height, f.stride);
    }
  };
  // The end comes on the capture thread; the share is ended on the interface thread.
  QObject* context = client_.get();
  // A null `ended` is tolerated; the posted call copies both the callback and the reason.
  auto onEnded = [context, ended = std::move(ended)](const QString& reason) {
    QMetaObject::invokeMethod(context, [ended, reason] { if (ended) ended(reason); },
                              Qt::QueuedConnection);
  };
  // Assigning destroys any earlier session only after the new capture has started.
  session_ = capturer.startCapture(request, std::move(onFrame), std::move(onEnded));
}

void EngineScreenShareTrack::stop() {
  // Joins the capture thread: no frame is pushed once this returns.
  session_.reset();
}

void EngineScreenShareTrack::setMutedState(bool muted) {
  muted_ = muted;
  emit changed();
}

QCoro::Task<QList<VideoSenderStats>> EngineScreenShareTrack::senderStats() {
  // The copy keeps the client alive across the co_await.
  auto client = client_;
  const quint64 id = client->nextAsyncId();
  lkffi::FfiRequest req;
  req.mutable_get_stats()->set_track_handle(native_.handle->id());
  req.mutable_get_stats()->set_request_async_id(id);
  client->request(req);
  // awaitCallback throws `cancelled` if the call is forgotten or the engine is disposed.
  const auto ev = co_await client->awaitCallback(id);
  if (!ev || ev->get_stats().has_error())
    throw LiveKitError(LiveKitError::Code::failed,
                       ev ? QString::fromStdString(ev->get_stats().error()) : QString());
  QList<VideoSenderStats> out;
  for (const auto& s : ev->get_stats().stats()) {
    // Only outbound RTP entries are kept, one for each sent stream, named by its rid.
    if (s.stats_case() != lkffi::RtcStats::kOutboundRtp) continue;
    const auto& o = s.outbound_rtp();
    VideoSenderStats v;
    v.rid = QString::fromStdString(o.outbound().rid());
    v.packetsSent = qint64(o.sent().packets_sent());
    out << v;
  }
  co_return out;
}

}  // namespace qorvel::livekit
