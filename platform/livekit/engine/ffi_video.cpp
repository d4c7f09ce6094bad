/*
 * Wraps the engine's video objects. Each constructor sends one synchronous request through
 * FfiClient and adopts the returned handle, so the engine object is dropped when the last owner
 * lets go. A source receives frames by raw pointer, a track is created on a source's handle, and a
 * stream registers a sink that the client feeds from the engine's thread. The stream removes that
 * sink before it releases its handle.
 */
#include "platform/livekit/engine/ffi_video.h"

#include "livekit_ffi.pb.h"

namespace qorvel::livekit {

// The engine names packed formats by their byte order: BGRA is blue first in memory, which is
// what a BGRX capture holds (the engine ignores the fourth byte).
constexpr auto kPackedFormat = lkffi::BGRA;

NativeVideoSource::NativeVideoSource(std::shared_ptr<FfiClient> client, QSize size,
                                     bool screencast)
    : client_(std::move(client)) {
  lkffi::FfiRequest req;
  auto* r = req.mutable_new_video_source();
  r->set_type(lkffi::VIDEO_SOURCE_NATIVE);
  r->mutable_resolution()->set_width(quint32(size.width()));
  r->mutable_resolution()->set_height(quint32(size.height()));
  r->set_is_screencast(screencast);
  // request() throws LiveKitError(failed) when the engine rejects the request, so the constructor
  // throws and no handle is adopted.
  const auto res = client_->request(req);
  handle_ = client_->adopt(res.new_video_source().source().handle().id());
}

void NativeVideoSource::pushBgrx(const uchar* pixels, int width, int height, int stride,
                                 qint64 timestampUs) {
  lkffi::FfiRequest req;
  auto* r = req.mutable_capture_video_frame();
  r->set_source_handle(handle_->id());
  r->set_timestamp_us(timestampUs);
  r->set_rotation(lkffi::VIDEO_ROTATION_0);
  auto* b = r->mutable_buffer();
  b->set_type(kPackedFormat);
  b->set_width(quint32(width));
  b->set_height(quint32(height));
  // Only the address crosses the boundary, so the pixels must stay valid until request() returns.
  b->set_data_ptr(reinterpret_cast<quint64>(pixels));
  b->set_stride(quint32(stride));
  // The response carries nothing this class needs and is discarded; request() has already dropped
  // its handle.
  client_->request(req);
}

NativeLocalVideoTrack::NativeLocalVideoTrack(std::shared_ptr<FfiClient> client,
                                             const NativeVideoSource& source,
                                             const QString& name) {
  lkffi::FfiRequest req;
  req.mutable_create_video_track()->set_name(name.toStdString());
  req.mutable_create_video_track()->set_source_handle(source.handle());
  const auto res = client->request(req);
  const auto& track = res.create_video_track().track();
  handle = client->adopt(track.handle().id());
  sid = QString::fromStdString(track.info().sid());
}

NativeVideoStream::NativeVideoStream(std::shared_ptr<FfiClient> client, quint64 trackHandle,
                                     FfiClient::VideoSink sink)
    : client_(std::move(client)) {
  lkffi::FfiRequest req;
  auto* r = req.mutable_new_video_stream();
  r->set_track_handle(trackHandle);
  r->set_type(lkffi::VIDEO_STREAM_NATIVE);
  r->set_format(kPackedFormat);
  r->set_normalize_stride(true);
  const auto res = client_->request(req);
  const quint64 id = res.new_video_stream().stream().handle().id();
  // The sink is keyed by the new stream's id, so frames the engine sends for this stream find it.
  client_->setVideoSink(id, std::move(sink));
  handle_ = client_->adopt(id);
}

NativeVideoStream::~NativeVideoStream() {
  // The sink goes first so that no further frame reaches a callback whose owner is being
  // destroyed. Then the handle is released, which drops the engine's stream.
  client_->removeVideoSink(handle_->id());
  handle_.reset();
}

}  // namespace qorvel::livekit
