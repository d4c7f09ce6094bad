#pragma once

// The engine's video objects: a native source that takes pushed frames, a local track on it,
// and a stream that hands back the decoded frames of a remote track. push() and the stream's
// sink run off the UI thread.

#include "platform/livekit/engine/ffi_client.h"

#include <QSize>
#include <QString>

#include <memory>

namespace qorvel::livekit {

class NativeVideoSource {
 public:
  // `size` is what the engine plans its encodings and simulcast layers for; a screencast is
  // encoded for sharpness rather than motion.
  NativeVideoSource(std::shared_ptr<FfiClient> client, QSize size, bool screencast);
  // Any thread. 32-bit BGRX rows; the engine converts and copies them before this returns.
  void pushBgrx(const uchar* pixels, int width, int height, int stride, qint64 timestampUs);
  quint64 handle() const { return handle_->id(); }

 private:
  std::shared_ptr<FfiClient> client_;
  HandlePtr handle_;
};

// A local video track on a native source (what a publish sends).
struct NativeLocalVideoTrack {
  NativeLocalVideoTrack(std::shared_ptr<FfiClient> client, const NativeVideoSource& source,
                        const QString& name);
  HandlePtr handle;
  QString sid;
};

// Decoded frames of one track as 32-bit BGRA rows, delivered to the sink on an engine thread.
class NativeVideoStream {
 public:
  NativeVideoStream(std::shared_ptr<FfiClient> client, quint64 trackHandle,
                    FfiClient::VideoSink sink);
  ~NativeVideoStream();
  NativeVideoStream(const NativeVideoStream&) = delete;
  NativeVideoStream& operator=(const NativeVideoStream&) = delete;

 private:
  std::shared_ptr<FfiClient> client_;
  HandlePtr handle_;
};

}  // namespace qorvel::livekit
