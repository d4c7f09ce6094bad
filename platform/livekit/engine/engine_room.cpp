// The media-room interface on LiveKit's client engine. Objects mirror the engine's handles;
// every engine event arrives on the loading thread through FfiClient and is applied here,
// followed by the room's changed().

#include "platform/livekit/engine/audio_io.h"
#include "platform/livekit/desktop_capturer.h"
#include "platform/livekit/engine/engine_video.h"
#include "platform/livekit/engine/engine_factory.h"
#include "platform/livekit/engine/ffi_audio.h"
#include "platform/livekit/engine/ffi_client.h"
#include "platform/livekit/log_category.h"

#include "livekit_ffi.pb.h"

#include <QLoggingCategory>
#include <QMediaDevices>
#include <QPointer>

#include <QSet>

#include <algorithm>


namespace qorvel::livekit {

namespace {

// Shared state for one loaded engine: the client, one echo reference, one playout that mixes every
// remote audio track, the config, and a screen capturer made on first use. The playout's default
// initializer reads echo, so echo must stay declared above playout.
struct EngineContext {
  std::shared_ptr<FfiClient> client;
  std::shared_ptr<EchoReference> echo = std::make_shared<EchoReference>();
  std::shared_ptr<AudioPlayout> playout = std::make_shared<AudioPlayout>(echo);
  EngineConfig config;
  std::shared_ptr<DesktopCapturer> capturer;  // made at the first share

  // Made on the first call and then reused. The config's factory wins when one is set; otherwise
  // the platform capturer from createDesktopCapturer() is used.
  DesktopCapturer& desktopCapturer() {
    if (!capturer)
      capturer = config.desktopCapturer ? config.desktopCapturer() : createDesktopCapturer();
    return *capturer;
  }
};

QString qs(const std::string& s) { return QString::fromStdString(s); }

LiveKitError disposedError() {
  return LiveKitError(LiveKitError::Code::disposed, QStringLiteral("the room has been disposed"));
}

// Maps the engine's source enum to the public one. Any value not listed, including the engine's
// own unknown, becomes TrackSource::unknown.
TrackSource sourceOf(lkffi::TrackSource s) {
  switch (s) {
    case lkffi::SOURCE_CAMERA:
      return TrackSource::camera;
    case lkffi::SOURCE_MICROPHONE:
      return TrackSource::microphone;
    case lkffi::SOURCE_SCREENSHARE:
      return TrackSource::screenShare;
    case lkffi::SOURCE_SCREENSHARE_AUDIO:
      return TrackSource::screenShareAudio;
    default:
      return TrackSource::unknown;
  }
}

// The reverse of sourceOf. TrackSource::unknown leaves the switch and falls through to
// SOURCE_UNKNOWN.
lkffi::TrackSource toFfi(TrackSource s) {
  switch (s) {
    case TrackSource::camera:
      return lkffi::SOURCE_CAMERA;
    case TrackSource::microphone:
      return lkffi::SOURCE_MICROPHONE;
    case TrackSource::screenShare:
      return lkffi::SOURCE_SCREENSHARE;
    case TrackSource::screenShareAudio:
      return lkffi::SOURCE_SCREENSHARE_AUDIO;
    case TrackSource::unknown:
      break;
  }
  return lkffi::SOURCE_UNKNOWN;
}

// Poor, good, excellent and lost map one to one. Any other value, such as one added to the engine
// later, reads as unknown.
ConnectionQuality qualityOf(lkffi::ConnectionQuality q) {
  switch (q) {
    case lkffi::QUALITY_POOR:
      return ConnectionQuality::poor;
    case lkffi::QUALITY_GOOD:
      return ConnectionQuality::good;
    case lkffi::QUALITY_EXCELLENT:
      return ConnectionQuality::excellent;
    case lkffi::QUALITY_LOST:
      return ConnectionQuality::lost;
  }
  return ConnectionQuality::unknown;
}

// The cast keeps the engine's number, so DisconnectReason's enumerators must follow the engine's
// order over the whole range from UNKNOWN_REASON to MEDIA_FAILURE. Anything outside that range
// becomes unknown.
DisconnectReason reasonOf(lkffi::DisconnectReason r) {
  if (r >= lkffi::UNKNOWN_REASON && r <= lkffi::MEDIA_FAILURE) return DisconnectReason(int(r));
  return DisconnectReason::unknown;
}

// Builds permissions from participant info. With no permission message the default-constructed
// ParticipantPermissions comes back. Each publishable source goes through sourceOf, so sources
// this code does not know are listed as unknown.
ParticipantPermissions permissionsOf(const lkffi::ParticipantInfo& info) {
  ParticipantPermissions p;
  if (!info.has_permission()) return p;
  const auto& pm = info.permission();
  p.canSubscribe = pm.can_subscribe();
  p.canPublish = pm.can_publish();
  p.canPublishData = pm.can_publish_data();
  p.hidden = pm.hidden();
  for (int s : pm.can_publish_sources()) p.canPublishSources.append(sourceOf(lkffi::TrackSource(s)));
  return p;
}

// Gives the browser's names for ICE pair states. A state not listed gives an empty string.
QString pairState(lkffi::IceCandidatePairState s) {
  switch (s) {
    case lkffi::PAIR_FROZEN:
      return QStringLiteral("frozen");
    case lkffi::PAIR_WAITING:
      return QStringLiteral("waiting");
    case lkffi::PAIR_IN_PROGRESS:
      return QStringLiteral("in-progress");
    case lkffi::PAIR_FAILED:
      return QStringLiteral("failed");
    case lkffi::PAIR_SUCCEEDED:
      return QStringLiteral("succeeded");
  }
  return {};
}

// The engine's typed statistics in the browser's shape.
QList<RtcStatsReport> reportsOf(const google::protobuf::RepeatedPtrField<lkffi::RtcStats>& stats) {
  // Works in two passes. The first collects every pair id that a transport names as selected, so
  // the second can mark candidate pairs whatever order the stats arrive in. For example, if
  // transport T names pair P1 and pairs P1 and P2 follow, P1 gets selected true and P2 gets false.
  QList<RtcStatsReport> out;
  QSet<QString> selectedPairs;
  for (const auto& s : stats)
    if (s.has_transport() && !s.transport().transport().selected_candidate_pair_id().empty())
      selectedPairs.insert(qs(s.transport().transport().selected_candidate_pair_id()));
  for (const auto& s : stats) {
    RtcStatsReport r;
    const lkffi::RtcStatsData* rtc = nullptr;
    switch (s.stats_case()) {
      case lkffi::RtcStats::kCandidatePair: {
        const auto& c = s.candidate_pair().candidate_pair();
        rtc = &s.candidate_pair().rtc();
        r.type = QStringLiteral("candidate-pair");
        r.values.insert(QStringLiteral("transportId"), qs(c.transport_id()));
        if (c.has_state()) r.values.insert(QStringLiteral("state"), pairState(c.state()));
        r.values.insert(QStringLiteral("nominated"), c.nominated());
        // Only a positive value is reported, so a pair with no current measurement simply lacks
        // the key rather than showing zero.
        if (c.current_round_trip_time() > 0)
          r.values.insert(QStringLiteral("currentRoundTripTime"), c.current_round_trip_time());
        r.values.insert(QStringLiteral("totalRoundTripTime"), c.total_round_trip_time());
        r.values.insert(QStringLiteral("selected"), selectedPairs.contains(qs(rtc->id())));
        break;
      }
      case lkffi::RtcStats::kTransport:
        rtc = &s.transport().rtc();
        r.type = QStringLiteral("transport");
        r.values.insert(QStringLiteral("selectedCandidatePairId"),
                        qs(s.transport().transport().selected_candidate_pair_id()));
        break;
      case lkffi::RtcStats::kRemoteInboundRtp: {
        const auto& ri = s.remote_inbound_rtp();
        rtc = &ri.rtc();
        r.type = QStringLiteral("remote-inbound-rtp");
        r.values.insert(QStringLiteral("kind"), qs(ri.stream().kind()));
        r.values.insert(QStringLiteral("packetsLost"), qint64(ri.received().packets_lost()));
        r.values.insert(QStringLiteral("localId"), qs(ri.remote_inbound().local_id()));
        if (ri.remote_inbound().has_round_trip_time())
          r.values.insert(QStringLiteral("roundTripTime"), ri.remote_inbound().round_trip_time());
        r.values.insert(QStringLiteral("fractionLost"), ri.remote_inbound().fraction_lost());
        break;
      }
      case lkffi::RtcStats::kOutboundRtp: {
        const auto& o = s.outbound_rtp();
        rtc = &o.rtc();
        r.type = QStringLiteral("outbound-rtp");
        r.values.insert(QStringLiteral("kind"), qs(o.stream().kind()));
        r.values.insert(QStringLiteral("packetsSent"), qint64(o.sent().packets_sent()));
        r.values.insert(QStringLiteral("bytesSent"), qint64(o.sent().bytes_sent()));
        r.values.insert(QStringLiteral("rid"), qs(o.outbound().rid()));
        break;
      }
      // Stats of any other kind are skipped before the shared tail runs, so rtc is always set when
      // the id and timestamp are read below.
      default:
        continue;
    }
    // Every report takes its id and timestamp from the common rtc block of its own kind.
    r.id = qs(rtc->id());
    r.timestamp = double(rtc->timestamp());
    out.append(r);
  }
  return out;
}

// The async id ties the request to its callback. It is taken and sent before the await, and an
// error in the callback becomes a failed LiveKitError.
QCoro::Task<QList<RtcStatsReport>> trackStats(std::shared_ptr<FfiClient> client, quint64 track) {
  lkffi::FfiRequest req;
  const quint64 id = client->nextAsyncId();
  req.mutable_get_stats()->set_track_handle(track);
  req.mutable_get_stats()->set_request_async_id(id);
  client->request(req);
  const auto ev = co_await client->awaitCallback(id);
  if (ev->get_stats().has_error())
    throw LiveKitError(LiveKitError::Code::failed, qs(ev->get_stats().error()));
  co_return reportsOf(ev->get_stats().stats());
}

class EngineRoom;

// ---- tracks -------------------------------------------------------------------------------------

class EngineLocalAudioTrack : public LocalAudioTrack {
 public:
  // The capture is created at once with the context's client and the shared echo reference. When
  // the client is null, capture runs without WebRTC processing.
  EngineLocalAudioTrack(std::shared_ptr<EngineContext> ctx, AudioCaptureOptions options,
                        TrackSource source)
      : ctx_(std::move(ctx)), options_(std::move(options)), source_(source),
        capture_(std::make_unique<MicrophoneCapture>(ctx_->client, ctx_->echo)) {}
  // release() runs once, so destroying the track after dispose() does nothing further.
  ~EngineLocalAudioTrack() override { release(); }

  // Empty until attachNative() has made the engine-side track.
  QString sid() const override { return native_ ? native_->sid : QString(); }
  TrackSource source() const override { return source_; }
  bool isMuted() const override { return muted_; }
  // The gain is stored on the capture, which applies it to each frame after processing. The volume
  // getter reads the same atomic back.
  QCoro::Task<void> setVolume(double volume) override {
    check();
    capture_->setGain(volume);
    emit changed();
    co_return;
  }
  double volume() const override { return capture_->gain(); }
  AudioCaptureOptions captureOptions() const override { return options_; }
  void setCaptureOptions(const AudioCaptureOptions& options) override { options_ = options; }
  QCoro::Task<void> start() override {
    check();
    startCapture();
    co_return;
  }
  // Unlike start, this does not check for disposal, so stopping a disposed track is allowed.
  QCoro::Task<void> stop() override {
    capture_->stop();
    emit changed();
    co_return;
  }
  // startCapture() builds its settings from options_, so options passed here take effect when the
  // capture starts again.
  QCoro::Task<void> restart(std::optional<AudioCaptureOptions> options) override {
    check();
    if (options) options_ = *options;
    startCapture();
    co_return;
  }
  QCoro::Task<void> mute() override {
    check();
    setMutedState(true);
    co_return;
  }
  QCoro::Task<void> unmute() override {
    check();
    setMutedState(false);
    co_return;
  }
  QCoro::Task<void> applyConstraints(const QVariantMap& constraints) override {
    // Voice isolation is never applied here, so switching it off needs nothing.
    check();
    co_return;
  }
  bool isStarted() const override { return capture_->isRunning(); }
  // Valid only once the track is attached and published. packetsSent is summed over outbound-rtp
  // reports and packetsLost over remote-inbound-rtp reports, and the first round-trip time found
  // is kept. For example, outbound reports of 100 and 50 give packetsSent 150.
  QCoro::Task<AudioSenderStats> senderStats() override {
    check();
    if (!native_ || !published_)
      throw LiveKitError(LiveKitError::Code::notConnected, QStringLiteral("track not published"));
    const auto client = ctx_->client;
    const auto handle = native_->handle;
    const auto reports = co_await trackStats(client, handle->id());
    AudioSenderStats stats;
    for (const auto& r : reports) {
      if (r.type == QLatin1String("outbound-rtp"))
        stats.packetsSent = stats.packetsSent.value_or(0) + r.values.value("packetsSent").toLongLong();
      if (r.type == QLatin1String("remote-inbound-rtp")) {
        stats.packetsLost = stats.packetsLost.value_or(0) + r.values.value("packetsLost").toLongLong();
        if (!stats.roundTripTime && r.values.contains("roundTripTime"))
          stats.roundTripTime = r.values.value("roundTripTime").toDouble();
      }
    }
    co_return stats;
  }
  QCoro::Task<void> dispose() override {
    release();
    co_return;
  }

  // Engine side.
  void startCapture() {
    // An explicit deviceId in the capture options wins over inputDeviceId, which is the room's
    // selection. If both are empty, capture uses the default input. A start error becomes
    // deviceUnavailable before any state changes.
    CaptureSettings s;
    s.deviceId = options_.deviceId.value_or(inputDeviceId);
    s.echoCancellation = options_.echoCancellation;
    s.noiseSuppression = options_.noiseSuppression;
    s.autoGainControl = options_.autoGainControl;
    s.highPassFilter = options_.highPassFilter;
    const QString error = capture_->start(s);
    if (!error.isEmpty()) throw LiveKitError(LiveKitError::Code::deviceUnavailable, error);
    // The mute is applied again after each start, so a restart keeps a muted track silent.
    capture_->setMuted(muted_);
    emit changed();
  }
  // Makes the engine-side source and track and feeds them from the capture.
  void attachNative() {
    // Does nothing on a second call. The source is mono at kSampleRate so that it takes the
    // capture's 10 ms frames as they are.
    if (native_) return;
    source_native_ = std::make_shared<NativeAudioSource>(ctx_->client, kSampleRate, 1);
    native_ = std::make_unique<NativeLocalAudioTrack>(ctx_->client, *source_native_,
                                                      trackSourceName(source_));
    // The listener holds only a weak pointer, so release() can drop the source while the capture
    // thread is still delivering. Push errors are swallowed so that one bad frame does not escape
    // into the capture thread.
    std::weak_ptr<NativeAudioSource> weak = source_native_;
    listener_ = capture_->addListener([weak](const qint16* frame, int samples) {
      if (auto s = weak.lock()) {
        try {
          s->push(frame, samples);
        } catch (const std::exception&) {
        }
      }
    });
  }
  // 0 before attachNative(). The publish request is sent with this value.
  quint64 nativeHandle() const { return native_ ? native_->handle->id() : 0; }
  // Capture keeps the device open and sends silence while muted. When the track is attached, the
  // engine is also told to mute it. A failed request is ignored so that the local mute still
  // holds.
  void setMutedState(bool muted) {
    muted_ = muted;
    capture_->setMuted(muted);
    if (native_) {
      lkffi::FfiRequest req;
      req.mutable_local_track_mute()->set_track_handle(native_->handle->id());
      req.mutable_local_track_mute()->set_mute(muted);
      try {
        ctx_->client->request(req);
      } catch (const std::exception&) {
      }
    }
    emit changed();
  }
  void setPublished(bool published) { published_ = published; }
  MicrophoneCapture& capture() { return *capture_; }
  QString inputDeviceId;

 private:
  void check() const {
    if (disposed_) throw LiveKitError(LiveKitError::Code::disposed, QStringLiteral("track disposed"));
  }
  // Runs once. The listener is removed before the capture stops, and the native track, which was
  // made from the source, is dropped before the source.
  void release() {
    if (disposed_) return;
    disposed_ = true;
    if (listener_) capture_->removeListener(listener_);
    capture_->stop();
    native_.reset();
    source_native_.reset();
  }
  std::shared_ptr<EngineContext> ctx_;
  AudioCaptureOptions options_;
  TrackSource source_;
  std::unique_ptr<MicrophoneCapture> capture_;
  std::shared_ptr<NativeAudioSource> source_native_;
  std::unique_ptr<NativeLocalAudioTrack> native_;
  int listener_ = 0;
  bool muted_ = false;
  bool published_ = false;
  bool disposed_ = false;
};

class EngineRemoteAudioTrack : public RemoteAudioTrack {
 public:
  // The playout channel is taken first, so a stream that fails to open still leaves a silent
  // channel that the destructor can remove.
  EngineRemoteAudioTrack(std::shared_ptr<EngineContext> ctx, HandlePtr handle, QString sid,
                         TrackSource source, bool muted)
      : ctx_(std::move(ctx)), handle_(std::move(handle)), sid_(std::move(sid)), source_(source),
        muted_(muted) {
    channel_ = ctx_->playout->addChannel();
    // The callback captures a weak playout and a copy of the channel id, never this. Frames pushed
    // after the playout is gone are dropped.
    std::weak_ptr<AudioPlayout> playout = ctx_->playout;
    const int channel = channel_;
    try {
      stream_ = std::make_unique<NativeAudioStream>(
          ctx_->client, handle_->id(), kSampleRate, 1,
          [playout, channel](const qint16* s, int n, int ch, int) {
            if (auto p = playout.lock()) p->push(channel, s, n, ch);
          });
    } catch (const std::exception& e) {
      // The track stays usable for mute state and volume but produces no sound.
      qCWarning(lcLiveKit) << "no audio stream for" << sid_ << e.what();
    }
  }
  // The stream is reset first so no more frames are pushed into the channel once it has been
  // removed.
  ~EngineRemoteAudioTrack() override {
    stream_.reset();
    ctx_->playout->removeChannel(channel_);
  }
  QString sid() const override { return sid_; }
  TrackSource source() const override { return source_; }
  bool isMuted() const override { return muted_; }
  QCoro::Task<void> setVolume(double volume) override {
    // Clamped to WebRTC's 0 to 5 scale. For example, 7 is stored as 5 and -1 as 0.
    ctx_->playout->setChannelVolume(channel_, std::clamp(volume, 0.0, 5.0));
    emit changed();
    co_return;
  }
  double volume() const override { return ctx_->playout->channelVolume(channel_); }
  double level() const { return ctx_->playout->channelLevel(channel_); }
  void setEnabled(bool enabled) { ctx_->playout->setChannelEnabled(channel_, enabled); }
  // Only records the server's mute state and emits changed(). The playout channel is not touched.
  void setMutedState(bool muted) {
    muted_ = muted;
    emit changed();
  }

 private:
  std::shared_ptr<EngineContext> ctx_;
  HandlePtr handle_;
  QString sid_;
  TrackSource source_;
  bool muted_;
  int channel_ = 0;
  std::unique_ptr<NativeAudioStream> stream_;
};

// ---- publications -------------------------------------------------------------------------------

// A published local track: the microphone or a screen share.
class EngineLocalPublication : public LocalTrackPublication {
 public:
  // Name, sid and source are fixed from the publish result. The track's changed() is forwarded so
  // watchers of the publication see mute changes.
  EngineLocalPublication(HandlePtr handle, const lkffi::TrackPublicationInfo& info,
                         std::shared_ptr<Track> track)
      : handle_(std::move(handle)), sid_(qs(info.sid())), name_(qs(info.name())),
        source_(sourceOf(info.source())), track_(std::move(track)) {
    QObject::connect(track_.get(), &Track::changed, this, &TrackPublication::changed);
  }
  QString sid() const override { return sid_; }
  QString name() const override { return name_; }
  TrackKind kind() const override { return track_->kind(); }
  TrackSource source() const override { return source_; }
  bool isMuted() const override { return track_->isMuted(); }
  std::shared_ptr<Track> track() const override { return track_; }
  std::shared_ptr<EngineLocalAudioTrack> audioTrack() const {
    return std::dynamic_pointer_cast<EngineLocalAudioTrack>(track_);
  }
  std::shared_ptr<EngineScreenShareTrack> screenTrack() const {
    return std::dynamic_pointer_cast<EngineScreenShareTrack>(track_);
  }
  // Stops what the track captures and lets go of its device or capture.
  void releaseTrack() {
    // An audio track is disposed, which closes its device and drops its native track for good. A
    // screen-share track is only stopped.
    if (auto audio = audioTrack()) audio->dispose();
    if (auto screen = screenTrack()) screen->stop();
  }
  // The server muted or unmuted it.
  void setMutedByServer(bool muted) {
    // Only a screen-share track takes the server's state. A microphone publication's mute keeps
    // following its own track.
    if (auto screen = screenTrack()) screen->setMutedState(muted);
  }

 private:
  HandlePtr handle_;
  QString sid_;
  QString name_;
  TrackSource source_;
  std::shared_ptr<Track> track_;
};

class EngineRemotePublication : public RemoteTrackPublication,
                                public std::enable_shared_from_this<EngineRemotePublication> {
 public:
  // Any kind other than video is treated as audio. The initial mute state comes from the
  // publication info.
  EngineRemotePublication(std::shared_ptr<EngineContext> ctx, HandlePtr handle,
                          const lkffi::TrackPublicationInfo& info)
      : ctx_(std::move(ctx)), handle_(std::move(handle)), sid_(qs(info.sid())),
        name_(qs(info.name())),
        kind_(info.kind() == lkffi::KIND_VIDEO ? TrackKind::video : TrackKind::audio),
        source_(sourceOf(info.source())), muted_(info.muted()) {}
  QString sid() const override { return sid_; }
  QString name() const override { return name_; }
  TrackKind kind() const override { return kind_; }
  TrackSource source() const override { return source_; }
  bool isMuted() const override { return muted_; }
  std::shared_ptr<Track> track() const override { return track_; }
  // Subscribed means a track is attached. setTrack(nullptr) marks the publication unsubscribed.
  bool isSubscribed() const override { return track_ != nullptr; }
  bool isEnabled() const override { return enabled_; }
  QCoro::Task<void> enable() override { return setEnabled(true); }
  QCoro::Task<void> disable() override { return setEnabled(false); }
  VideoQuality videoQuality() const override { return quality_; }
  // The quality is cast by number, so VideoQuality must follow the engine's enum order. The
  // request is sent without waiting for a reply, and the local value changes at once.
  QCoro::Task<void> setVideoQuality(VideoQuality quality) override {
    check();
    lkffi::FfiRequest req;
    req.mutable_set_remote_track_publication_quality()->set_track_publication_handle(
        handle_->id());
    req.mutable_set_remote_track_publication_quality()->set_quality(
        lkffi::VideoQuality(int(quality)));
    ctx_->client->request(req);
    quality_ = quality;
    emit changed();
    co_return;
  }

  // A new audio track takes the publication's enabled state, so a publication that was disabled
  // before subscribing stays out of the mix.
  void setTrack(std::shared_ptr<Track> track) {
    track_ = std::move(track);
    if (auto audio = std::dynamic_pointer_cast<EngineRemoteAudioTrack>(track_))
      audio->setEnabled(enabled_);
    emit changed();
  }
  // The mute state goes to whichever kind of remote track is attached. With no track, only the
  // publication's flag changes.
  void setMutedState(bool muted) {
    muted_ = muted;
    if (auto a = std::dynamic_pointer_cast<EngineRemoteAudioTrack>(track_)) a->setMutedState(muted);
    if (auto v = std::dynamic_pointer_cast<EngineRemoteVideoTrack>(track_)) v->setMutedState(muted);
    emit changed();
  }
  // 0 when no audio track is attached.
  double level() const {
    auto audio = std::dynamic_pointer_cast<EngineRemoteAudioTrack>(track_);
    return audio ? audio->level() : 0.0;
  }
  // Later enable, disable and quality calls throw the disposed error. The attached track is left
  // as it is.
  void release() { released_ = true; }
  std::function<void()> onChange;

 private:
  void check() const {
    if (released_) throw disposedError();
  }
  // Sent without waiting for a reply. The local flag and the playout channel change at once, so a
  // disabled audio track stops being mixed even before the engine acts. onChange, when set, runs
  // after changed().
  QCoro::Task<void> setEnabled(bool enabled) {
    check();
    lkffi::FfiRequest req;
    req.mutable_enable_remote_track_publication()->set_track_publication_handle(handle_->id());
    req.mutable_enable_remote_track_publication()->set_enabled(enabled);
    ctx_->client->request(req);
    enabled_ = enabled;
    if (auto audio = std::dynamic_pointer_cast<EngineRemoteAudioTrack>(track_))
      audio->setEnabled(enabled);
    emit changed();
    if (onChange) onChange();
    co_return;
  }
  std::shared_ptr<EngineContext> ctx_;
  HandlePtr handle_;
  QString sid_;
  QString name_;
  TrackKind kind_;
  TrackSource source_;
  bool muted_;
  bool enabled_ = true;
  bool released_ = false;
  VideoQuality quality_ = VideoQuality::high;
  std::shared_ptr<Track> track_;
};

// ---- participants -------------------------------------------------------------------------------

template <typename Base>
class EngineParticipantBase : public Base {
 public:
  // Fields are copied from the info at creation. Later changes come only through the setters,
  // which room events call.
  EngineParticipantBase(HandlePtr handle, const lkffi::ParticipantInfo& info)
      : handle_(std::move(handle)), sid_(qs(info.sid())), identity_(qs(info.identity())),
        name_(qs(info.name())), metadata_(qs(info.metadata())), permissions_(permissionsOf(info)) {}
  QString sid() const override { return sid_; }
  QString identity() const override { return identity_; }
  QString name() const override { return name_; }
  QString metadata() const override { return metadata_; }
  bool isSpeaking() const override { return speaking_; }
  ConnectionQuality connectionQuality() const override { return quality_; }
  ParticipantPermissions permissions() const override { return permissions_; }

  void setName(QString name) { name_ = std::move(name); emit this->changed(); }
  void setMetadata(QString metadata) { metadata_ = std::move(metadata); emit this->changed(); }
  void setPermissions(ParticipantPermissions p) { permissions_ = std::move(p); emit this->changed(); }
  // Emits only on a real change, because every speaker update sets the flag on every participant.
  void setSpeaking(bool speaking) {
    if (speaking_ == speaking) return;
    speaking_ = speaking;
    emit this->changed();
  }
  void setQuality(ConnectionQuality q) { quality_ = q; emit this->changed(); }
  quint64 handleId() const { return handle_->id(); }

 protected:
  HandlePtr handle_;
  QString sid_;
  QString identity_;
  QString name_;
  QString metadata_;
  ParticipantPermissions permissions_;
  bool speaking_ = false;
  ConnectionQuality quality_ = ConnectionQuality::unknown;
};

class EngineRemoteParticipant : public EngineParticipantBase<RemoteParticipant> {
 public:
  using EngineParticipantBase::EngineParticipantBase;
  // Takes the loudest microphone publication, doubles it and caps the result at 1. For example, a
  // level of 0.3 reads as 0.6 and 0.6 reads as 1.0.
  double audioLevel() const override {
    double level = 0;
    for (const auto& p : publications_)
      if (p->source() == TrackSource::microphone) level = std::max(level, p->level());
    return std::min(1.0, level * 2);  // speech RMS rarely passes 0.5
  }
  QList<std::shared_ptr<TrackPublication>> trackPublications() const override {
    return {publications_.begin(), publications_.end()};
  }
  // Linear search by sid. It returns the first match, or null.
  std::shared_ptr<EngineRemotePublication> find(const QString& sid) const {
    for (const auto& p : publications_)
      if (p->sid() == sid) return p;
    return nullptr;
  }
  void add(std::shared_ptr<EngineRemotePublication> p) {
    publications_.append(std::move(p));
    emit changed();
  }
  // The removed publication is released, so later calls on it throw. When the sid is unknown
  // nothing changes and null is returned.
  std::shared_ptr<EngineRemotePublication> remove(const QString& sid) {
    auto p = find(sid);
    if (p) {
      publications_.removeAll(p);
      p->release();
      emit changed();
    }
    return p;
  }
  // Detaches every track before releasing, so each remote audio track drops its reference to the
  // publication and its playout channel can go once no one else holds it.
  void releaseAll() {
    for (const auto& p : publications_) {
      p->setTrack(nullptr);
      p->release();
    }
    publications_.clear();
  }

 private:
  QList<std::shared_ptr<EngineRemotePublication>> publications_;
};

class EngineLocalParticipant : public EngineParticipantBase<LocalParticipant>,
                               public std::enable_shared_from_this<EngineLocalParticipant> {
 public:
  // room_ is a plain back pointer. releaseAll() clears it at session end, and checkLive() uses
  // that to refuse further calls.
  EngineLocalParticipant(std::shared_ptr<EngineContext> ctx, HandlePtr handle,
                         const lkffi::ParticipantInfo& info, EngineRoom* room)
      : EngineParticipantBase(std::move(handle), info), ctx_(std::move(ctx)), room_(room) {}

  // The same doubling and cap as for remote participants, read from the microphone capture. It is
  // 0 with no microphone publication or while it is muted.
  double audioLevel() const override {
    auto mic = micPublication();
    return mic && !mic->isMuted() ? std::min(1.0, mic->audioTrack()->capture().level() * 2) : 0.0;
  }
  QList<std::shared_ptr<TrackPublication>> trackPublications() const override {
    return {publications_.begin(), publications_.end()};
  }
  QCoro::Task<void> setMicrophoneEnabled(bool enabled,
                                         std::optional<AudioCaptureOptions> options) override;
  // True only for a published microphone that is not muted. A capture started without publishing
  // does not count.
  bool isMicrophoneEnabled() const override {
    auto mic = micPublication();
    return mic && !mic->isMuted();
  }
  QCoro::Task<void> setScreenShareEnabled(
      bool enabled, std::optional<ScreenShareCaptureOptions> options) override;
  bool isScreenShareEnabled() const override {
    auto share = screenPublication();
    return share && !share->isMuted();
  }
  // self keeps the participant alive across the await. The topic is set only when non-empty, and
  // an error in the callback becomes a failed LiveKitError.
  QCoro::Task<void> publishData(const QByteArray& payload,
                                const DataPublishOptions& options) override {
    checkLive();
    auto self = shared_from_this();
    auto client = ctx_->client;
    const QByteArray bytes = payload;  // alive until the callback
    lkffi::FfiRequest req;
    auto* r = req.mutable_publish_data();
    const quint64 id = client->nextAsyncId();
    r->set_local_participant_handle(handle_->id());
    r->set_data_ptr(reinterpret_cast<quint64>(bytes.constData()));
    r->set_data_len(quint64(bytes.size()));
    r->set_reliable(options.reliable);
    if (!options.topic.isEmpty()) r->set_topic(options.topic.toStdString());
    for (const QString& d : options.destinationIdentities)
      r->add_destination_identities(d.toStdString());
    r->set_request_async_id(id);
    client->request(req);
    const auto ev = co_await client->awaitCallback(id);
    if (ev->publish_data().has_error())
      throw LiveKitError(LiveKitError::Code::failed, qs(ev->publish_data().error()));
  }

  // The first microphone publication whose track belongs to this engine.
  std::shared_ptr<EngineLocalPublication> micPublication() const {
    for (const auto& p : publications_)
      if (p->source() == TrackSource::microphone && p->audioTrack()) return p;
    return nullptr;
  }
  std::shared_ptr<EngineLocalPublication> screenPublication() const {
    for (const auto& p : publications_)
      if (p->source() == TrackSource::screenShare && p->screenTrack()) return p;
    return nullptr;
  }
  // Removes the first publication with this sid and releases its track. Returns null when there is
  // none, which is how a repeated unpublish is reported only once.
  std::shared_ptr<EngineLocalPublication> removePublication(const QString& sid) {
    for (const auto& p : publications_)
      if (p->sid() == sid) {
        publications_.removeAll(p);
        p->releaseTrack();
        emit changed();
        return p;
      }
    return nullptr;
  }
  std::shared_ptr<EngineLocalPublication> find(const QString& sid) const {
    for (const auto& p : publications_)
      if (p->sid() == sid) return p;
    return nullptr;
  }
  // The session ended: every track stops; the screen share's publication is handed back so that
  // the room reports it unpublished.
  QList<std::shared_ptr<EngineLocalPublication>> releaseAll() {
    // Both screenShare and screenShareAudio publications are returned. Clearing room_ makes
    // checkLive() throw from now on.
    QList<std::shared_ptr<EngineLocalPublication>> shares;
    for (const auto& p : publications_) {
      p->releaseTrack();
      if (p->source() == TrackSource::screenShare || p->source() == TrackSource::screenShareAudio)
        shares << p;
    }
    publications_.clear();
    room_ = nullptr;
    emit changed();
    return shares;
  }

 private:
  void checkLive() const;
  std::shared_ptr<EngineContext> ctx_;
  EngineRoom* room_;
  QList<std::shared_ptr<EngineLocalPublication>> publications_;
};

// ---- room ---------------------------------------------------------------------------------------

class EngineRoom : public Room {
 public:
  // The room starts disconnected with no handle. Nothing is sent to the engine until connect().
  EngineRoom(std::shared_ptr<EngineContext> ctx, RoomOptions options)
      : ctx_(std::move(ctx)), options_(std::move(options)) {}
  // Teardown sends a disconnect without waiting for it when the room is still live. No unpublish
  // signals are emitted from here.
  ~EngineRoom() override { teardown(); }

  // Allowed only from disconnected and not after dispose. self keeps the room alive across the
  // await.
  QCoro::Task<void> connect(const QString& url, const QString& token) override {
    auto self = std::static_pointer_cast<EngineRoom>(shared_from_this());
    if (disposed_) throw disposedError();
    if (state_ != ConnectionState::disconnected)
      throw LiveKitError(LiveKitError::Code::failed, QStringLiteral("already connected"));
    auto client = ctx_->client;
    state_ = ConnectionState::connecting;
    emit changed();
    const quint64 id = client->nextAsyncId();
    // connectId_ names the pending attempt, so disconnect() or teardown() can forget it while it
    // is in flight.
    connectId_ = id;
    lkffi::FfiRequest req;
    auto* c = req.mutable_connect();
    c->set_url(url.toStdString());
    c->set_token(token.toStdString());
    c->set_request_async_id(id);
    auto* o = c->mutable_options();
    o->set_auto_subscribe(true);
    o->set_adaptive_stream(options_.adaptiveStream);
    o->set_dynacast(options_.dynacast);
    if (ctx_->config.joinRetries) o->set_join_retries(*ctx_->config.joinRetries);
    if (ctx_->config.connectTimeoutMs) o->set_connect_timeout_ms(*ctx_->config.connectTimeoutMs);
    std::shared_ptr<lkffi::FfiEvent> ev;
    try {
      client->request(req);
      ev = co_await client->awaitCallback(id);
    } catch (const LiveKitError& e) {
      // State is reset only if this attempt is still the current one. A disconnect during
      // connecting has already reset it, and a new connect may have started since.
      if (connectId_ == id) {
        connectId_ = 0;
        state_ = ConnectionState::disconnected;
        emit changed();
      }
      // A cancelled wait, or a room disposed meanwhile, is reported as cancelled. Any other
      // failure is reported as connectFailed with the engine's message.
      if (e.code() == LiveKitError::Code::cancelled || disposed_)
        throw LiveKitError(LiveKitError::Code::cancelled, QStringLiteral("连接已取消"));
      throw LiveKitError(LiveKitError::Code::connectFailed, e.message());
    }
    connectId_ = 0;
    const auto& cb = ev->connect();
    if (cb.has_error()) {
      state_ = ConnectionState::disconnected;
      emit changed();
      throw LiveKitError(LiveKitError::Code::connectFailed, qs(cb.error()));
    }
    const auto& r = cb.result();
    // From here the handles are adopted: the room, the local participant, and every participant
    // and publication already present, each built from the connect result.
    handle_ = client->adopt(r.room().handle().id());
    name_ = qs(r.room().info().name());
    local_ = std::make_shared<EngineLocalParticipant>(
        ctx_, client->adopt(r.local_participant().handle().id()), r.local_participant().info(),
        this);
    for (const auto& p : r.participants()) {
      auto remote = std::make_shared<EngineRemoteParticipant>(
          client->adopt(p.participant().handle().id()), p.participant().info());
      for (const auto& pub : p.publications())
        remote->add(std::make_shared<EngineRemotePublication>(ctx_, client->adopt(pub.handle().id()),
                                                              pub.info()));
      remotes_.append(remote);
    }
    // The listener holds a QPointer, so events that arrive after the room object is gone are
    // ignored.
    QPointer<EngineRoom> guard(this);
    client->setRoomListener(handle_->id(), [guard](const lkffi::RoomEvent& e) {
      if (guard) guard->onEvent(e);
    });
    // Sent only after the listener is installed, so the events that follow have a receiver. The
    // state becomes connected last.
    lkffi::FfiRequest ready;
    ready.mutable_ready_for_room_event()->set_room_handle(handle_->id());
    client->request(ready);
    state_ = ConnectionState::connected;
    emit changed();
  }

  // self keeps the room alive across the await. Disconnecting an already disconnected room does
  // nothing.
  QCoro::Task<void> disconnect() override {
    auto self = shared_from_this();
    if (state_ == ConnectionState::disconnected) co_return;
    auto client = ctx_->client;
    if (state_ == ConnectionState::connecting) {
      // The engine cannot stop a connect; it is forgotten, and a late room is closed unseen.
      const quint64 id = std::exchange(connectId_, 0);
      state_ = ConnectionState::disconnected;
      client->forget(id);
      emit changed();
      co_return;
    }
    // The handle id is read before endSession(), which removes the room listener but leaves the
    // handle to be reset after the reply.
    const quint64 roomHandle = handle_->id();
    const quint64 id = client->nextAsyncId();
    lkffi::FfiRequest req;
    req.mutable_disconnect()->set_room_handle(roomHandle);
    req.mutable_disconnect()->set_request_async_id(id);
    req.mutable_disconnect()->set_reason(lkffi::CLIENT_INITIATED);
    // The session is ended before the request, so local state is cleared and shares are reported
    // unpublished even when the engine's disconnect fails. Errors are only logged.
    endSession();
    try {
      client->request(req);
      co_await client->awaitCallback(id);
    } catch (const LiveKitError& e) {
      qCWarning(lcLiveKit) << "disconnect:" << e.message();
    }
    handle_.reset();
    emit disconnected(DisconnectReason::clientInitiated);
    emit changed();
  }

  // Disconnects first, then marks the room disposed and tears down. A second call returns at once.
  QCoro::Task<void> dispose() override {
    auto self = shared_from_this();
    if (disposed_) co_return;
    co_await disconnect();
    disposed_ = true;
    teardown();
  }
  bool isDisposed() const override { return disposed_; }
  ConnectionState connectionState() const override { return state_; }
  QString name() const override { return name_; }
  std::shared_ptr<LocalParticipant> localParticipant() const override { return local_; }
  QList<std::shared_ptr<RemoteParticipant>> remoteParticipants() const override {
    return {remotes_.begin(), remotes_.end()};
  }
  QList<std::shared_ptr<Participant>> activeSpeakers() const override { return speakers_; }
  RoomOptions options() const override { return options_; }
  void setOptions(const RoomOptions& options) override { options_ = options; }

  // The device must exist now; an empty id means the default input. A running microphone moves to
  // the new device only when its own options do not name one. For example, a track started with
  // deviceId unset restarts on the new input, while one pinned to a device stays put.
  QCoro::Task<void> selectAudioInput(const MediaDevice& device) override {
    if (disposed_) throw disposedError();
    if (findAudioInput(device.deviceId).isNull())
      throw LiveKitError(LiveKitError::Code::deviceUnavailable,
                         QStringLiteral("找不到麦克风：") + device.label);
    input_ = device;
    if (local_)
      if (auto mic = local_->micPublication()) {
        auto track = mic->audioTrack();
        track->inputDeviceId = device.deviceId;
        if (track->isStarted() && !track->captureOptions().deviceId) track->startCapture();
      }
    emit changed();
    co_return;
  }
  // The playout switches first. The selection is stored only on success, and the playout's error
  // text becomes deviceUnavailable.
  QCoro::Task<void> selectAudioOutput(const MediaDevice& device) override {
    if (disposed_) throw disposedError();
    const QString error = ctx_->playout->setOutputDevice(device.deviceId);
    if (!error.isEmpty()) throw LiveKitError(LiveKitError::Code::deviceUnavailable, error);
    output_ = device;
    emit changed();
    co_return;
  }
  std::optional<MediaDevice> selectedAudioInput() const override { return input_; }
  std::optional<MediaDevice> selectedAudioOutput() const override { return output_; }

  QCoro::Task<std::optional<QList<RtcStatsReport>>> publisherStats() override {
    co_return co_await sessionStats(true);
  }
  QCoro::Task<std::optional<QList<RtcStatsReport>>> subscriberStats() override {
    co_return co_await sessionStats(false);
  }

  void localPublished(const std::shared_ptr<EngineLocalPublication>& pub) {
    emit trackPublished(pub, local_);
    emit changed();
  }
  void localUnpublished(const std::shared_ptr<EngineLocalPublication>& pub) {
    emit trackUnpublished(pub, local_);
    emit changed();
  }
  // 0 when there is no handle, as before connect and after disconnect.
  quint64 handleId() const { return handle_ ? handle_->id() : 0; }
  std::shared_ptr<EngineContext> context() const { return ctx_; }

 private:
  // Returns nullopt when not connected or when the engine sends an empty list. It throws when the
  // room is disposed or the engine reports an error.
  QCoro::Task<std::optional<QList<RtcStatsReport>>> sessionStats(bool publisher) {
    auto self = shared_from_this();
    if (disposed_) throw disposedError();
    if (state_ != ConnectionState::connected || !handle_) co_return std::nullopt;
    auto client = ctx_->client;
    const quint64 id = client->nextAsyncId();
    lkffi::FfiRequest req;
    req.mutable_get_session_stats()->set_room_handle(handle_->id());
    req.mutable_get_session_stats()->set_request_async_id(id);
    client->request(req);
    const auto ev = co_await client->awaitCallback(id);
    const auto& cb = ev->get_session_stats();
    if (cb.has_error()) throw LiveKitError(LiveKitError::Code::failed, qs(cb.error()));
    const auto& list = publisher ? cb.result().publisher_stats() : cb.result().subscriber_stats();
    if (list.empty()) co_return std::nullopt;
    co_return reportsOf(list);
  }

  // First remote participant with this identity, or null. The local participant is never searched
  // here.
  std::shared_ptr<EngineRemoteParticipant> remote(const std::string& identity) const {
    const QString id = qs(identity);
    for (const auto& p : remotes_)
      if (p->identity() == id) return p;
    return nullptr;
  }
  // The local participant is checked first, then the remotes.
  std::shared_ptr<Participant> anyone(const std::string& identity) const {
    if (local_ && local_->identity() == qs(identity)) return local_;
    return remote(identity);
  }

  // A share still published ends as an unpublish does, so that its owner lets its claim go; not
  // while the room is being destroyed (`report` false).
  void endSession(bool report = true) {
    // The listener goes first so no event lands mid-teardown. local_ is swapped out, so
    // localParticipant() is null from here on, and releaseAll() clears its room pointer. Shares
    // are reported against the old local participant. The handle is left for callers to reset.
    if (handle_) ctx_->client->removeRoomListener(handle_->id());
    const auto local = std::exchange(local_, nullptr);
    const auto shares = local ? local->releaseAll() : QList<std::shared_ptr<EngineLocalPublication>>{};
    if (report)
      for (const auto& pub : shares) emit trackUnpublished(pub, local);
    for (const auto& p : remotes_) p->releaseAll();
    remotes_.clear();
    speakers_.clear();
    state_ = ConnectionState::disconnected;
  }
  // A pending connect is forgotten. A live session gets a disconnect whose reply is forgotten
  // before it is sent, so nothing waits on it, and a failure to send is ignored.
  void teardown() {
    if (state_ == ConnectionState::connecting && connectId_) ctx_->client->forget(connectId_);
    connectId_ = 0;
    if (handle_ && state_ != ConnectionState::disconnected) {
      // Dropped while connected: close the session without waiting for it.
      auto client = ctx_->client;
      const quint64 id = client->nextAsyncId();
      lkffi::FfiRequest req;
      req.mutable_disconnect()->set_room_handle(handle_->id());
      req.mutable_disconnect()->set_request_async_id(id);
      client->forget(id);
      try {
        client->request(req);
      } catch (const LiveKitError&) {
      }
    }
    endSession(false);
    handle_.reset();
  }

  // self keeps the room alive while the signals below run slots that might drop the last outside
  // reference. Cases that return early skip the final changed().
  void onEvent(const lkffi::RoomEvent& e) {
    auto self = shared_from_this();
    auto client = ctx_->client;
    using E = lkffi::RoomEvent;
    switch (e.message_case()) {
      case E::kParticipantConnected: {
        const auto& info = e.participant_connected().info();
        auto p = std::make_shared<EngineRemoteParticipant>(client->adopt(info.handle().id()),
                                                           info.info());
        remotes_.append(p);
        emit participantConnected(p);
        break;
      }
      // Each publication is reported unpublished before the participant releases it. The
      // participant also leaves the speaker list so that it is not reported as speaking
      // afterwards.
      case E::kParticipantDisconnected: {
        auto p = remote(e.participant_disconnected().participant_identity());
        if (!p) return;
        for (const auto& pub : p->trackPublications())
          emit trackUnpublished(pub, p);
        p->releaseAll();
        remotes_.removeAll(p);
        speakers_.removeAll(p);
        emit participantDisconnected(p);
        break;
      }
      // removePublication() returns null when setScreenShareEnabled(false) has already removed the
      // share, so only the first of the two paths reports it.
      case E::kLocalTrackUnpublished: {
        if (!local_) return;
        if (auto pub = local_->removePublication(qs(e.local_track_unpublished().publication_sid())))
          emit trackUnpublished(pub, local_);
        break;
      }
      case E::kTrackPublished: {
        auto p = remote(e.track_published().participant_identity());
        if (!p) return;
        const auto& op = e.track_published().publication();
        auto pub = std::make_shared<EngineRemotePublication>(ctx_, client->adopt(op.handle().id()),
                                                             op.info());
        p->add(pub);
        emit trackPublished(pub, p);
        break;
      }
      // remove() releases the publication, and setTrack(nullptr) detaches its track before
      // listeners hear of the unpublish.
      case E::kTrackUnpublished: {
        auto p = remote(e.track_unpublished().participant_identity());
        if (!p) return;
        auto pub = p->remove(qs(e.track_unpublished().publication_sid()));
        if (!pub) return;
        pub->setTrack(nullptr);
        emit trackUnpublished(pub, p);
        break;
      }
      case E::kTrackSubscribed: {
        auto p = remote(e.track_subscribed().participant_identity());
        const auto& ot = e.track_subscribed().track();
        // The handle is adopted before the checks, so it is taken even when the event is then
        // ignored.
        auto handle = client->adopt(ot.handle().id());
        if (!p) return;
        auto pub = p->find(qs(ot.info().sid()));
        if (!pub) return;
        std::shared_ptr<Track> track;
        // An audio track gets a playout channel through the shared context. Every other kind gets
        // a remote video track.
        if (ot.info().kind() == lkffi::KIND_AUDIO)
          track = std::make_shared<EngineRemoteAudioTrack>(ctx_, handle, qs(ot.info().sid()),
                                                           pub->source(), ot.info().muted());
        else
          track = std::make_shared<EngineRemoteVideoTrack>(client, handle, qs(ot.info().sid()),
                                                           pub->source(), ot.info().muted());
        pub->setTrack(track);
        emit trackSubscribed(pub, p);
        break;
      }
      // The track sid is matched against publication sids, which find() searches.
      case E::kTrackUnsubscribed: {
        auto p = remote(e.track_unsubscribed().participant_identity());
        if (!p) return;
        auto pub = p->find(qs(e.track_unsubscribed().track_sid()));
        if (!pub) return;
        pub->setTrack(nullptr);
        emit trackUnsubscribed(pub, p);
        break;
      }
      // One path serves both events. A remote publication passes the state on to its track. A
      // local one goes through setMutedByServer(), where only a screen share changes.
      case E::kTrackMuted:
      case E::kTrackUnmuted: {
        const bool muted = e.message_case() == E::kTrackMuted;
        const auto& identity =
            muted ? e.track_muted().participant_identity() : e.track_unmuted().participant_identity();
        const QString sid = qs(muted ? e.track_muted().track_sid() : e.track_unmuted().track_sid());
        std::shared_ptr<TrackPublication> pub;
        std::shared_ptr<Participant> who;
        if (auto p = remote(identity)) {
          if (auto rp = p->find(sid)) {
            rp->setMutedState(muted);
            pub = rp;
            who = p;
          }
        } else if (local_ && local_->identity() == qs(identity)) {
          if (auto lp = local_->find(sid)) {
            lp->setMutedByServer(muted);
            pub = lp;
          }
          who = local_;
        }
        // An unknown identity or sid emits nothing and skips changed().
        if (!pub) return;
        if (muted)
          emit trackMuted(pub, who);
        else
          emit trackUnmuted(pub, who);
        break;
      }
      // The speaker list is rebuilt in the engine's order, and unknown identities are skipped.
      // Every participant's speaking flag is then set, and setSpeaking() emits only for those that
      // changed.
      case E::kActiveSpeakersChanged: {
        speakers_.clear();
        QSet<QString> ids;
        for (const auto& id : e.active_speakers_changed().participant_identities()) {
          ids.insert(qs(id));
          if (auto p = anyone(id)) speakers_.append(p);
        }
        if (local_) local_->setSpeaking(ids.contains(local_->identity()));
        for (const auto& p : remotes_) p->setSpeaking(ids.contains(p->identity()));
        emit activeSpeakersChanged(speakers_);
        break;
      }
      case E::kParticipantMetadataChanged: {
        const auto& m = e.participant_metadata_changed();
        auto who = anyone(m.participant_identity());
        if (!who) return;
        // anyone() returns either local_ or an entry of remotes_, so anyone who is not local_ is
        // an EngineRemoteParticipant.
        if (who == local_)
          local_->setMetadata(qs(m.metadata()));
        else
          std::static_pointer_cast<EngineRemoteParticipant>(who)->setMetadata(qs(m.metadata()));
        emit participantMetadataChanged(who);
        break;
      }
      case E::kParticipantNameChanged: {
        const auto& m = e.participant_name_changed();
        auto who = anyone(m.participant_identity());
        if (!who) return;
        if (who == local_)
          local_->setName(qs(m.name()));
        else
          std::static_pointer_cast<EngineRemoteParticipant>(who)->setName(qs(m.name()));
        // A name change has no signal of its own; only the room's changed() follows.
        break;
      }
      case E::kParticipantPermissionChanged: {
        const auto& m = e.participant_permission_changed();
        auto who = anyone(m.participant_identity());
        if (!who) return;
        // The permission is wrapped in a ParticipantInfo so permissionsOf() can be reused. A
        // missing permission resets the participant to default permissions.
        lkffi::ParticipantInfo info;
        if (m.has_permission()) *info.mutable_permission() = m.permission();
        const auto perms = m.has_permission() ? permissionsOf(info) : ParticipantPermissions{};
        if (who == local_)
          local_->setPermissions(perms);
        else
          std::static_pointer_cast<EngineRemoteParticipant>(who)->setPermissions(perms);
        emit participantPermissionsChanged(who);
        break;
      }
      case E::kConnectionQualityChanged: {
        const auto& m = e.connection_quality_changed();
        auto who = anyone(m.participant_identity());
        if (!who) return;
        const auto q = qualityOf(m.quality());
        if (who == local_)
          local_->setQuality(q);
        else
          std::static_pointer_cast<EngineRemoteParticipant>(who)->setQuality(q);
        emit connectionQualityChanged(who, q);
        break;
      }
      // Entered only from connected. A reconnect event in any other state is ignored without
      // changed().
      case E::kReconnecting:
        if (state_ != ConnectionState::connected) return;
        state_ = ConnectionState::reconnecting;
        emit reconnecting();
        break;
      // Accepted only after reconnecting. The state then returns to connected.
      case E::kReconnected:
        if (state_ != ConnectionState::reconnecting) return;
        state_ = ConnectionState::connected;
        emit reconnected();
        break;
      // A server-side end goes through endSession() with reports, so open shares are announced
      // unpublished before disconnected() carries the mapped reason.
      case E::kDisconnected: {
        if (state_ == ConnectionState::disconnected) return;
        endSession();
        handle_.reset();
        emit disconnected(reasonOf(e.disconnected().reason()));
        break;
      }
      // Only user packets are passed on. The engine's buffer is adopted while its bytes are copied
      // into the QByteArray.
      case E::kDataPacketReceived: {
        const auto& d = e.data_packet_received();
        if (d.value_case() != lkffi::DataPacketReceived::kUser) return;
        const auto& user = d.user();
        auto buffer = client->adopt(user.data().handle().id());
        DataPacket packet;
        packet.payload = QByteArray(reinterpret_cast<const char*>(user.data().data().data_ptr()),
                                    qsizetype(user.data().data().data_len()));
        packet.topic = qs(user.topic());
        packet.reliable = d.kind() == lkffi::KIND_RELIABLE;
        // The sender is the one the transport names; server packets name nobody.
        if (!d.participant_identity().empty()) {
          packet.participant = remote(d.participant_identity());
          if (!packet.participant) return;
        }
        emit dataReceived(packet);
        break;
      }
      default:
        return;
    }
    emit changed();
  }

  friend class EngineLocalParticipant;
  std::shared_ptr<EngineContext> ctx_;
  RoomOptions options_;
  ConnectionState state_ = ConnectionState::disconnected;
  bool disposed_ = false;
  // 0 means no connect attempt is pending.
  quint64 connectId_ = 0;
  HandlePtr handle_;
  QString name_;
  std::shared_ptr<EngineLocalParticipant> local_;
  QList<std::shared_ptr<EngineRemoteParticipant>> remotes_;
  QList<std::shared_ptr<Participant>> speakers_;
  std::optional<MediaDevice> input_;
  std::optional<MediaDevice> output_;
};

// room_ is cleared by releaseAll() at session end, after which every call that checks it throws
// disposed.
void EngineLocalParticipant::checkLive() const {
  if (!room_) throw disposedError();
}

// With a microphone already published, enabling applies new options, starts a stopped capture, and
// unmutes. Disabling only mutes: the capture stays open and sends silence, and the track stays
// published.
QCoro::Task<void> EngineLocalParticipant::setMicrophoneEnabled(
    bool enabled, std::optional<AudioCaptureOptions> options) {
  checkLive();
  auto self = shared_from_this();
  if (auto mic = micPublication()) {
    auto track = mic->audioTrack();
    if (enabled && options) track->setCaptureOptions(*options);
    if (enabled && !track->isStarted()) track->startCapture();
    // Returns when the track is already in the wanted state. For example, enabled true with
    // isMuted() false gives false == false, so no signal is emitted.
    if (track->isMuted() == !enabled) co_return;
    track->setMutedState(!enabled);
    emit changed();
    if (room_) {
      if (enabled)
        emit room_->trackUnmuted(mic, self);
      else
        emit room_->trackMuted(mic, self);
      emit room_->changed();
    }
    co_return;
  }
  // Disabling with no microphone published does nothing.
  if (!enabled) co_return;
  // Publishing needs canPublish, and either an empty source list, which here allows any source, or
  // one that lists the microphone.
  const bool allowed = permissions_.canPublish &&
                       (permissions_.canPublishSources.isEmpty() ||
                        permissions_.canPublishSources.contains(TrackSource::microphone));
  if (!allowed)
    throw LiveKitError(LiveKitError::Code::failed,
                       QStringLiteral("没有发布麦克风的权限"));
  const RoomOptions roomOptions = room_->options();
  // Options come from the argument or the room's defaults, and the device from the room's
  // selection. Capture starts before any request, so a missing device throws before the engine is
  // asked to publish.
  auto track = std::make_shared<EngineLocalAudioTrack>(
      ctx_, options.value_or(roomOptions.defaultAudioCaptureOptions), TrackSource::microphone);
  if (room_->selectedAudioInput()) track->inputDeviceId = room_->selectedAudioInput()->deviceId;
  track->startCapture();
  track->attachNative();
  auto client = ctx_->client;
  const quint64 id = client->nextAsyncId();
  lkffi::FfiRequest req;
  auto* r = req.mutable_publish_track();
  r->set_local_participant_handle(handle_->id());
  r->set_track_handle(track->nativeHandle());
  r->set_request_async_id(id);
  auto* o = r->mutable_options();
  o->set_source(toFfi(TrackSource::microphone));
  o->mutable_audio_encoding()->set_max_bitrate(
      quint64(roomOptions.defaultAudioPublishOptions.maxBitrate));
  o->set_dtx(roomOptions.defaultAudioPublishOptions.dtx);
  o->set_red(roomOptions.defaultAudioPublishOptions.red);
  o->set_preconnect_buffer(roomOptions.defaultAudioPublishOptions.preConnectBuffer);
  client->request(req);
  const auto ev = co_await client->awaitCallback(id);
  const auto& cb = ev->publish_track();
  // On an engine error the new track is disposed, which closes the device, before the error is
  // rethrown as failed.
  if (cb.has_error()) {
    co_await track->dispose();
    throw LiveKitError(LiveKitError::Code::failed, qs(cb.error()));
  }
  auto handle = client->adopt(cb.publication().handle().id());
  // The room may have ended during the await. releaseAll() clears room_, so the track is disposed
  // and the call reports cancelled.
  if (!room_) {
    co_await track->dispose();
    throw LiveKitError(LiveKitError::Code::cancelled, QStringLiteral("the room closed"));
  }
  track->setPublished(true);
  auto pub = std::make_shared<EngineLocalPublication>(handle, cb.publication().info(), track);
  publications_.append(pub);
  emit changed();
  room_->localPublished(pub);
}

// disabled maps to keeping both frame rate and resolution. balanced, and any value not listed,
// maps to BALANCED.
lkffi::DegradationPreference toFfi(DegradationPreference d) {
  switch (d) {
    case DegradationPreference::maintainFramerate:
      return lkffi::DEGRADATION_PREFERENCE_MAINTAIN_FRAMERATE;
    case DegradationPreference::maintainResolution:
      return lkffi::DEGRADATION_PREFERENCE_MAINTAIN_RESOLUTION;
    case DegradationPreference::disabled:
      return lkffi::DEGRADATION_PREFERENCE_MAINTAIN_FRAMERATE_AND_RESOLUTION;
    case DegradationPreference::balanced:
      break;
  }
  return lkffi::DEGRADATION_PREFERENCE_BALANCED;
}

// Started and not awaited: a failure leaves the share as it was.
QCoro::Task<void> detachedUnpublish(std::shared_ptr<EngineLocalParticipant> participant) {
  // Nobody awaits this task, so errors are logged here. The participant, taken by value, stays
  // alive for the coroutine's whole run.
  try {
    co_await participant->setScreenShareEnabled(false, std::nullopt);
  } catch (const std::exception& e) {
    qCWarning(lcLiveKit) << "ending the screen share:" << e.what();
  }
}

// self keeps the participant alive across the awaits.
QCoro::Task<void> EngineLocalParticipant::setScreenShareEnabled(
    bool enabled, std::optional<ScreenShareCaptureOptions> options) {
  checkLive();
  auto self = shared_from_this();
  auto client = ctx_->client;
  if (!enabled) {
    // Disabling with no share does nothing. The unpublish asks the engine to stop the track, and a
    // null reply counts as success.
    auto share = screenPublication();
    if (!share) co_return;
    const quint64 id = client->nextAsyncId();
    lkffi::FfiRequest req;
    auto* r = req.mutable_unpublish_track();
    r->set_local_participant_handle(handle_->id());
    r->set_track_sid(share->sid().toStdString());
    r->set_stop_on_unpublish(true);
    r->set_request_async_id(id);
    client->request(req);
    const auto ev = co_await client->awaitCallback(id);
    if (ev && ev->unpublish_track().has_error())
      throw LiveKitError(LiveKitError::Code::failed, qs(ev->unpublish_track().error()));
    // The engine's own unpublished event may come later; the first of the two reports it.
    if (room_)
      if (auto pub = removePublication(share->sid())) room_->localUnpublished(pub);
    co_return;
  }
  // A second enable while sharing does nothing.
  if (screenPublication()) co_return;
  const bool allowed = permissions_.canPublish &&
                       (permissions_.canPublishSources.isEmpty() ||
                        permissions_.canPublishSources.contains(TrackSource::screenShare));
  if (!allowed)
    throw LiveKitError(LiveKitError::Code::failed, QStringLiteral("没有共享屏幕的权限"));
  const RoomOptions roomOptions = room_->options();
  const ScreenShareCaptureOptions capture =
      options.value_or(roomOptions.defaultScreenShareCaptureOptions);
  const VideoPublishOptions& video = roomOptions.defaultVideoPublishOptions;
  const QSize size(capture.params.width, capture.params.height);
  // The room's screen-share encoding wins, then the capture parameters, then 2,500,000 bps at 15
  // fps. The frame rate is the capture's maxFrameRate when set, otherwise the encoding's. With no
  // overrides that gives 2.5 Mbps and 15 fps.
  const VideoEncoding encoding = video.screenShareEncoding.value_or(
      capture.params.encoding.value_or(VideoEncoding{2'500'000, 15}));
  const int fps = int(capture.maxFrameRate.value_or(encoding.maxFramerate));

  auto track = std::make_shared<EngineScreenShareTrack>(client, size);
  const quint64 id = client->nextAsyncId();
  lkffi::FfiRequest req;
  auto* r = req.mutable_publish_track();
  r->set_local_participant_handle(handle_->id());
  r->set_track_handle(track->nativeHandle());
  r->set_request_async_id(id);
  auto* o = r->mutable_options();
  o->set_source(lkffi::SOURCE_SCREENSHARE);
  o->mutable_video_encoding()->set_max_bitrate(quint64(encoding.maxBitrate));
  o->mutable_video_encoding()->set_max_framerate(encoding.maxFramerate);
  // The engine takes no codec but VP8 here and plans its simulcast layers itself (the FFI has no
  // field for them): a half-size layer at a few frames a second under the full one.
  o->set_video_codec(lkffi::VP8);
  o->set_simulcast(video.simulcast);
  if (video.degradationPreference)
    o->set_degradation_preference(toFfi(*video.degradationPreference));
  client->request(req);
  const auto ev = co_await client->awaitCallback(id);
  // A null reply means the wait was cut short, and it is reported as cancelled.
  if (!ev) throw LiveKitError(LiveKitError::Code::cancelled, QStringLiteral("the room closed"));
  const auto& cb = ev->publish_track();
  if (cb.has_error()) throw LiveKitError(LiveKitError::Code::failed, qs(cb.error()));
  auto handle = client->adopt(cb.publication().handle().id());
  // The room may have ended during the await, and then the share is not recorded.
  if (!room_) throw LiveKitError(LiveKitError::Code::cancelled, QStringLiteral("the room closed"));
  auto pub = std::make_shared<EngineLocalPublication>(handle, cb.publication().info(), track);
  // The publication is recorded before capture starts, so the end callback can find it through
  // screenPublication() when it unpublishes.
  publications_.append(pub);
  // A source that goes (a closed window, a lost screen) ends the share as an unpublish does.
  std::weak_ptr<EngineLocalParticipant> weak = self;
  track->startCapture(ctx_->desktopCapturer(),
                      CaptureRequest{capture.sourceId.value_or(QString()), size, fps},
                      [weak](const QString& reason) {
                        qCInfo(lcLiveKit) << "screen capture ended:" << reason;
                        if (auto p = weak.lock())
                          detachedUnpublish(p);
                      });
  emit changed();
  room_->localPublished(pub);
}

// ---- visualiser and engine ----------------------------------------------------------------------

class EngineAudioVisualizer : public AudioVisualizer {
 public:
  EngineAudioVisualizer(std::shared_ptr<EngineLocalAudioTrack> track,
                        AudioVisualizerOptions options)
      : track_(std::move(track)), options_(options) {}
  ~EngineAudioVisualizer() override { detach(); }
  // A disposed visualiser throws, and a running one returns at once. Each start makes a new
  // analyzer, so bands begin fresh.
  QCoro::Task<void> start() override {
    if (!track_) throw LiveKitError(LiveKitError::Code::disposed, QStringLiteral("disposed"));
    if (listener_) co_return;
    auto analyzer = std::make_shared<BandAnalyzer>(options_.barCount, options_.centeredBands,
                                                   options_.smoothTransition);
    QPointer<EngineAudioVisualizer> guard(this);
    // Runs on the capture thread for every frame. Ready bands are copied and posted to the
    // visualiser's thread.
    listener_ = track_->capture().addListener([analyzer, guard](const qint16* f, int n) {
      if (!analyzer->add(f, n)) return;
      const auto b = analyzer->bands();
      QList<double> bands(b.begin(), b.end());
      QMetaObject::invokeMethod(
          guard.data(), [guard, bands] {
            // The visualiser must still exist and still be running, so bands computed just before
            // stop() are not emitted after it.
            if (guard && guard->listener_) emit guard->bandsChanged(bands);
          },
          Qt::QueuedConnection);
    });
  }
  QCoro::Task<void> stop() override {
    detach();
    co_return;
  }
  QCoro::Task<void> dispose() override {
    detach();
    track_.reset();
    co_return;
  }
  bool isRunning() const override { return listener_ != 0; }
  AudioVisualizerOptions options() const override { return options_; }

 private:
  // listener_ is zeroed even when the track is gone, so isRunning() turns false and bands already
  // posted are dropped.
  void detach() {
    if (listener_ && track_) track_->capture().removeListener(listener_);
    listener_ = 0;
  }
  std::shared_ptr<EngineLocalAudioTrack> track_;
  AudioVisualizerOptions options_;
  int listener_ = 0;
};

// The device id's bytes are read as UTF-8, and the description becomes the label.
MediaDevice deviceOf(const QAudioDevice& d, MediaDevice::Kind kind) {
  return {QString::fromUtf8(d.id()), d.description(), kind};
}

class LiveKitEngine : public MediaEngine {
 public:
  explicit LiveKitEngine(EngineConfig config) : config_(std::move(config)) {}

  // context() loads the engine on first use, so creating a room is the first step that can load
  // it.
  QCoro::Task<std::shared_ptr<Room>> createRoom(const RoomOptions& options) override {
    watchDevices();
    co_return std::make_shared<EngineRoom>(context(), options);
  }
  // If loading fails, the track gets a context with no client. Its capture then runs without
  // WebRTC processing, and it gets its own echo reference and playout.
  QCoro::Task<std::shared_ptr<LocalAudioTrack>> createLocalAudioTrack(
      const AudioCaptureOptions& options) override {
    watchDevices();
    std::shared_ptr<EngineContext> ctx;
    try {
      ctx = context();
    } catch (const LiveKitError& e) {
      // The microphone test works without the engine, only without WebRTC's processing.
      qCWarning(lcLiveKit) << e.message();
      ctx = std::make_shared<EngineContext>();
    }
    co_return std::make_shared<EngineLocalAudioTrack>(ctx, options, TrackSource::microphone);
  }
  std::shared_ptr<AudioVisualizer> createAudioVisualizer(
      const std::shared_ptr<LocalAudioTrack>& track,
      const AudioVisualizerOptions& options) override {
    // Only tracks made by this engine carry a capture the visualiser can listen to.
    auto engineTrack = std::dynamic_pointer_cast<EngineLocalAudioTrack>(track);
    if (!engineTrack)
      throw LiveKitError(LiveKitError::Code::failed, QStringLiteral("not a track of this engine"));
    return std::make_shared<EngineAudioVisualizer>(engineTrack, options);
  }
  QCoro::Task<QList<MediaDevice>> audioInputDevices() override {
    watchDevices();
    QList<MediaDevice> out;
    for (const auto& d : QMediaDevices::audioInputs())
      out.append(deviceOf(d, MediaDevice::Kind::audioInput));
    co_return out;
  }
  QCoro::Task<QList<MediaDevice>> audioOutputDevices() override {
    watchDevices();
    QList<MediaDevice> out;
    for (const auto& d : QMediaDevices::audioOutputs())
      out.append(deviceOf(d, MediaDevice::Kind::audioOutput));
    co_return out;
  }
  // nullopt when the system reports no default device.
  std::optional<MediaDevice> defaultAudioInput() const override {
    const auto d = QMediaDevices::defaultAudioInput();
    if (d.isNull()) return std::nullopt;
    return deviceOf(d, MediaDevice::Kind::audioInput);
  }
  std::optional<MediaDevice> defaultAudioOutput() const override {
    const auto d = QMediaDevices::defaultAudioOutput();
    if (d.isNull()) return std::nullopt;
    return deviceOf(d, MediaDevice::Kind::audioOutput);
  }

 private:
  // The context is reused until its client is disposed. A fresh one then loads the engine again
  // and brings a new echo reference and playout, while rooms made earlier keep their old context.
  std::shared_ptr<EngineContext> context() {
    if (ctx_ && !ctx_->client->isDisposed()) return ctx_;
    auto ctx = std::make_shared<EngineContext>();
    ctx->client = FfiClient::load(config_.enginePath.isEmpty() ? FfiClient::defaultEnginePath()
                                                               : config_.enginePath);
    ctx->config = config_;
    ctx_ = ctx;
    return ctx_;
  }
  // Hot-plug is watched from the first use on: the sound server is not asked at start-up.
  void watchDevices() {
    // Runs once. Changes to both inputs and outputs are forwarded to devicesChanged().
    if (devices_) return;
    devices_ = std::make_unique<QMediaDevices>();
    QObject::connect(devices_.get(), &QMediaDevices::audioInputsChanged, this,
                     &MediaEngine::devicesChanged);
    QObject::connect(devices_.get(), &QMediaDevices::audioOutputsChanged, this,
                     &MediaEngine::devicesChanged);
  }
  EngineConfig config_;
  std::unique_ptr<QMediaDevices> devices_;
  std::shared_ptr<EngineContext> ctx_;
};

}  // namespace

// Only stores the config. Loading waits for context().
std::shared_ptr<MediaEngine> createLiveKitEngine(EngineConfig config) {
  return std::make_shared<LiveKitEngine>(std::move(config));
}

}  // namespace qorvel::livekit
