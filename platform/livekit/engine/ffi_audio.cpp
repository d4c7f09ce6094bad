/*
 * Wraps the engine's audio objects, each created by a synchronous FfiClient request: a native
 * source, a local track on it, the decoded stream of a track, and an audio processing module.
 * Pushed samples collect in Feed's waiting buffer, and at most one capture request is in flight.
 * Its completion, delivered by FfiClient on an engine thread, calls sendNext, which sends
 * everything that waited meanwhile or releases busy. Completions reach Feed only through a weak
 * pointer, so one that arrives after the source is gone does nothing. The processing calls pass
 * the engine a pointer to the caller's samples.
 */
#include "platform/livekit/engine/ffi_audio.h"

#include "livekit_ffi.pb.h"
#include "platform/livekit/log_category.h"

#include <mutex>
#include <vector>

namespace qorvel::livekit {

// Shared between the source and its completions. maxWaiting counts interleaved values, while
// dropped counts per-channel frames.
struct NativeAudioSource::Feed : std::enable_shared_from_this<Feed> {
  std::shared_ptr<FfiClient> client;
  HandlePtr handle;
  int sampleRate = 0;
  int channels = 0;
  size_t maxWaiting = 0;
  std::mutex mutex;
  std::vector<qint16> waiting;
  bool busy = false;  // a capture is in the engine
  std::atomic<quint64> dropped{0};
  std::atomic<quint64> refused{0};

  // Called with busy claimed; sends what waits, or releases busy when nothing does.
  void sendNext() {
    std::vector<qint16> chunk;
    {
      std::lock_guard lock(mutex);
      if (waiting.empty()) {
        busy = false;
        return;
      }
      // Everything that waited goes out as one chunk: if 30 ms piled up during one capture, the
      // next request carries all 30 ms.
      chunk.swap(waiting);
    }
    const quint64 id = client->nextAsyncId();
    // Registered before the request is sent, so a completion that arrives quickly on an engine
    // thread finds it.
    client->onCaptureDone(id, [weak = weak_from_this()](const std::string& error) {
      if (auto self = weak.lock()) self->done(error);
    });
    lkffi::FfiRequest req;
    auto* r = req.mutable_capture_audio_frame();
    r->set_source_handle(handle->id());
    r->set_request_async_id(id);
    auto* b = r->mutable_buffer();
    // The engine copies the samples before the request returns.
    b->set_data_ptr(reinterpret_cast<quint64>(chunk.data()));
    b->set_num_channels(quint32(channels));
    b->set_sample_rate(quint32(sampleRate));
    // For example, 960 interleaved values in stereo give 480 samples per channel.
    b->set_samples_per_channel(quint32(chunk.size() / size_t(channels)));
    try {
      const auto res = client->request(req);
      const quint64 given = res.capture_audio_frame().async_id();
      // The engine reported its own id; the completion is moved to that id, and it runs at once if
      // that completion already arrived.
      if (given != id) client->moveCaptureDone(id, given);
    } catch (const std::exception&) {
      // On failure the chunk is lost and busy is released, so the next push starts sending again.
      client->forgetCapture(id);
      std::lock_guard lock(mutex);
      busy = false;
    }
  }

  void done(const std::string& error) {
    // fetch_add returns the previous count, so the first refusal and every 500th after it are
    // logged.
    if (!error.empty() && refused.fetch_add(1) % 500 == 0)
      qCWarning(lcLiveKit) << "audio frame refused:" << error.c_str();
    // Runs after every completion, refused or not, to keep the feed moving.
    sendNext();
  }
};

NativeAudioSource::NativeAudioSource(std::shared_ptr<FfiClient> client, int sampleRate,
                                     int channels, int queueMs)
    : feed_(std::make_shared<Feed>()), sampleRate_(sampleRate), channels_(channels) {
  lkffi::FfiRequest req;
  auto* r = req.mutable_new_audio_source();
  r->set_type(lkffi::AUDIO_SOURCE_NATIVE);
  // Processing happens before the push (NativeAudioProcessing), so the source adds none.
  r->mutable_options()->set_echo_cancellation(false);
  r->mutable_options()->set_noise_suppression(false);
  r->mutable_options()->set_auto_gain_control(false);
  r->set_sample_rate(sampleRate);
  r->set_num_channels(channels);
  r->set_queue_size_ms(queueMs);
  // Throws before any Feed field is set if the engine refuses.
  const auto res = client->request(req);
  feed_->handle = client->adopt(res.new_audio_source().source().handle().id());
  feed_->client = std::move(client);
  feed_->sampleRate = sampleRate;
  feed_->channels = channels;
  // For example, 48000 Hz stereo gives 48000 * 2 * 3000 / 1000 = 288000 values, which is three
  // seconds.
  feed_->maxWaiting = size_t(sampleRate) * size_t(channels) * kMaxWaitMs / 1000;
}

NativeAudioSource::~NativeAudioSource() = default;

quint64 NativeAudioSource::handle() const { return feed_->handle->id(); }

quint64 NativeAudioSource::droppedSamples() const { return feed_->dropped.load(); }

void NativeAudioSource::push(const qint16* samples, int samplesPerChannel) {
  {
    std::lock_guard lock(feed_->mutex);
    auto& w = feed_->waiting;
    w.insert(w.end(), samples, samples + size_t(samplesPerChannel) * size_t(channels_));
    if (w.size() > feed_->maxWaiting) {
      const size_t over = w.size() - feed_->maxWaiting;
      // The oldest values go first. With maxWaiting 288000 and 289920 waiting, 1920 values are
      // erased, which is 960 stereo frames.
      w.erase(w.begin(), w.begin() + std::ptrdiff_t(over));
      feed_->dropped += over / size_t(channels_);
    }
    // The capture in flight will pick up these samples when it completes.
    if (feed_->busy) return;
    feed_->busy = true;
  }
  // Called outside the lock, since sendNext takes the mutex itself.
  feed_->sendNext();
}

// Empties the local buffer and the engine's buffer; a capture already in flight still completes
// and keeps busy until then.
void NativeAudioSource::clear() {
  {
    std::lock_guard lock(feed_->mutex);
    feed_->waiting.clear();
  }
  lkffi::FfiRequest req;
  req.mutable_clear_audio_buffer()->set_source_handle(feed_->handle->id());
  feed_->client->request(req);
}

NativeLocalAudioTrack::NativeLocalAudioTrack(std::shared_ptr<FfiClient> client,
                                             const NativeAudioSource& source,
                                             const QString& name) {
  lkffi::FfiRequest req;
  req.mutable_create_audio_track()->set_name(name.toStdString());
  req.mutable_create_audio_track()->set_source_handle(source.handle());
  const auto res = client->request(req);
  const auto& track = res.create_audio_track().track();
  // The track's handle is adopted, so it is dropped when this struct goes.
  handle = client->adopt(track.handle().id());
  sid = QString::fromStdString(track.info().sid());
}

NativeAudioStream::NativeAudioStream(std::shared_ptr<FfiClient> client, quint64 trackHandle,
                                     int sampleRate, int channels, FfiClient::AudioSink sink)
    : client_(std::move(client)) {
  lkffi::FfiRequest req;
  auto* r = req.mutable_new_audio_stream();
  r->set_track_handle(trackHandle);
  r->set_type(lkffi::AUDIO_STREAM_NATIVE);
  r->set_sample_rate(sampleRate);
  r->set_num_channels(channels);
  const auto res = client_->request(req);
  const quint64 id = res.new_audio_stream().stream().handle().id();
  // The sink goes in before the first frame can be looked up: frames of an unknown stream are
  // dropped, so at worst the first few milliseconds are lost.
  client_->setAudioSink(id, std::move(sink));
  handle_ = client_->adopt(id);
}

NativeAudioStream::~NativeAudioStream() {
  // After removal, frames of this stream are dropped. A delivery that already copied the sink
  // pointer still finishes its call.
  client_->removeAudioSink(handle_->id());
  handle_.reset();
}

NativeAudioProcessing::NativeAudioProcessing(std::shared_ptr<FfiClient> client,
                                             bool echoCancellation, bool gainControl,
                                             bool highPass, bool noiseSuppression)
    : client_(std::move(client)) {
  lkffi::FfiRequest req;
  auto* r = req.mutable_new_apm();
  r->set_echo_canceller_enabled(echoCancellation);
  r->set_gain_controller_enabled(gainControl);
  r->set_high_pass_filter_enabled(highPass);
  r->set_noise_suppression_enabled(noiseSuppression);
  const auto res = client_->request(req);
  handle_ = client_->adopt(res.new_apm().apm().handle().id());
}

namespace {

// Capture and playback requests carry the same fields.
template <typename Message>
void fillFrame(Message* r, quint64 apm, qint16* samples, int samplesPerChannel, int sampleRate,
               int channels) {
  r->set_apm_handle(apm);
  r->set_data_ptr(reinterpret_cast<quint64>(samples));
  // The size is in bytes, two per int16: 480 samples per channel in stereo give 1920.
  r->set_size(samplesPerChannel * channels * 2);
  r->set_sample_rate(sampleRate);
  r->set_num_channels(channels);
}

}  // namespace

void NativeAudioProcessing::processCapture(qint16* samples, int samplesPerChannel, int sampleRate,
                                           int channels) {
  lkffi::FfiRequest req;
  fillFrame(req.mutable_apm_process_stream(), handle_->id(), samples, samplesPerChannel,
            sampleRate, channels);
  client_->request(req);
}

void NativeAudioProcessing::processPlayback(qint16* samples, int samplesPerChannel,
                                            int sampleRate, int channels) {
  lkffi::FfiRequest req;
  fillFrame(req.mutable_apm_process_reverse_stream(), handle_->id(), samples, samplesPerChannel,
            sampleRate, channels);
  client_->request(req);
}

// Sets the stream delay used in processing.
void NativeAudioProcessing::setStreamDelay(int ms) {
  lkffi::FfiRequest req;
  req.mutable_apm_set_stream_delay()->set_apm_handle(handle_->id());
  req.mutable_apm_set_stream_delay()->set_delay_ms(ms);
  client_->request(req);
}

}  // namespace qorvel::livekit
