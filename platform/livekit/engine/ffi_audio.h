#pragma once

// The engine's audio objects: a native source that takes pushed frames, a local track on it,
// and a stream that hands back the decoded frames of any audio track. Thin and thread-safe
// where it matters (push() and the stream sink run off the UI thread).

#include "platform/livekit/engine/ffi_client.h"

#include <QString>

#include <memory>

namespace qorvel::livekit {

class NativeAudioSource {
 public:
  // int16 frames at this rate and channel count; queueMs is the engine's buffer.
  NativeAudioSource(std::shared_ptr<FfiClient> client, int sampleRate, int channels,
                    int queueMs = 50);
  ~NativeAudioSource();
  NativeAudioSource(const NativeAudioSource&) = delete;
  NativeAudioSource& operator=(const NativeAudioSource&) = delete;
  // Any thread. samples holds samplesPerChannel * channels interleaved values. The engine
  // refuses a frame while it still holds back an earlier one, so frames wait here and go in
  // one capture at a time: a burst from the device (a large fragment, a stalled thread) is
  // paced in by the engine instead of being lost. Past kMaxWaitMs the oldest are dropped.
  void push(const qint16* samples, int samplesPerChannel);
  void clear();
  quint64 handle() const;
  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }
  // Samples dropped because the engine fell more than kMaxWaitMs behind.
  quint64 droppedSamples() const;

  static constexpr int kMaxWaitMs = 3000;

 private:
  struct Feed;
  std::shared_ptr<Feed> feed_;
  int sampleRate_;
  int channels_;
};

// A local audio track on a native source (what a publish sends).
struct NativeLocalAudioTrack {
  NativeLocalAudioTrack(std::shared_ptr<FfiClient> client, const NativeAudioSource& source,
                        const QString& name);
  HandlePtr handle;
  QString sid;
};

// Decoded frames of one track, resampled by the engine to the rate asked for, delivered to the
// sink on an engine thread.
class NativeAudioStream {
 public:
  NativeAudioStream(std::shared_ptr<FfiClient> client, quint64 trackHandle, int sampleRate,
                    int channels, FfiClient::AudioSink sink);
  ~NativeAudioStream();
  NativeAudioStream(const NativeAudioStream&) = delete;
  NativeAudioStream& operator=(const NativeAudioStream&) = delete;

 private:
  std::shared_ptr<FfiClient> client_;
  HandlePtr handle_;
};

// WebRTC's audio processing: echo cancellation against what is played, gain control, noise
// suppression, high-pass filter; on 10 ms int16 frames, in place.
class NativeAudioProcessing {
 public:
  NativeAudioProcessing(std::shared_ptr<FfiClient> client, bool echoCancellation,
                        bool gainControl, bool highPass, bool noiseSuppression);
  // Any one thread for each direction.
  void processCapture(qint16* samples, int samplesPerChannel, int sampleRate, int channels);
  void processPlayback(qint16* samples, int samplesPerChannel, int sampleRate, int channels);
  void setStreamDelay(int ms);

 private:
  std::shared_ptr<FfiClient> client_;
  HandlePtr handle_;
};

}  // namespace qorvel::livekit
