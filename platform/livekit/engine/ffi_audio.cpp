#include "platform/livekit/engine/ffi_audio.h"

#include "livekit_ffi.pb.h"

namespace qorvel::livekit {

NativeAudioSource::NativeAudioSource(std::shared_ptr<FfiClient> client, int sampleRate,
                                     int channels, int queueMs)
    : client_(std::move(client)), sampleRate_(sampleRate), channels_(channels) {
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
  const auto res = client_->request(req);
  handle_ = client_->adopt(res.new_audio_source().source().handle().id());
}

void NativeAudioSource::push(const qint16* samples, int samplesPerChannel) {
  lkffi::FfiRequest req;
  auto* r = req.mutable_capture_audio_frame();
  r->set_source_handle(handle_->id());
  auto* b = r->mutable_buffer();
  b->set_data_ptr(reinterpret_cast<quint64>(samples));
  b->set_num_channels(channels_);
  b->set_sample_rate(sampleRate_);
  b->set_samples_per_channel(samplesPerChannel);
  client_->request(req);
}

void NativeAudioSource::clear() {
  lkffi::FfiRequest req;
  req.mutable_clear_audio_buffer()->set_source_handle(handle_->id());
  client_->request(req);
}

NativeLocalAudioTrack::NativeLocalAudioTrack(std::shared_ptr<FfiClient> client,
                                             const NativeAudioSource& source,
                                             const QString& name) {
  lkffi::FfiRequest req;
  req.mutable_create_audio_track()->set_name(name.toStdString());
  req.mutable_create_audio_track()->set_source_handle(source.handle());
  const auto res = client->request(req);
  const auto& track = res.create_audio_track().track();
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

void NativeAudioProcessing::setStreamDelay(int ms) {
  lkffi::FfiRequest req;
  req.mutable_apm_set_stream_delay()->set_apm_handle(handle_->id());
  req.mutable_apm_set_stream_delay()->set_delay_ms(ms);
  client_->request(req);
}

}  // namespace qorvel::livekit
