/*
 * Implements the simulated engine, rooms, participants, tracks, publications and visualisers over
 * one SimulatedShared block. Every object holds this block, which carries the SimulatedControl,
 * counters of live objects, and weak lists of the rooms, tracks and visualisers created. Each
 * asynchronous operation first awaits control.pass() with its operation name, so a test can
 * record, hold, release or fail any call. Each object's own state checks run after the pass, so
 * state can change under a held call. Participants and publications reach their room through weak
 * pointers. They report each change as their own changed(), then the room's specific event and the
 * room's changed().
 */
#include "platform/livekit/simulated/simulated_engine.h"

#include <QTimer>

#include <algorithm>
#include <coroutine>

namespace qorvel::livekit {

// Held through shared_ptr by the engine and by every object it makes, so the control and counters
// stay alive while any of them does.
struct SimulatedShared {
  SimulatedControl control;
  // Each live counter goes up in a constructor and down exactly once, at dispose or in the
  // destructor, as chosen by the object's disposed_ flag.
  int liveRooms = 0;
  int liveTracks = 0;
  int liveVisualizers = 0;
  int runningVisualizers = 0;
  // One counter serves every prefix: makeSid("TR_") then makeSid("PA_") gives "TR_1" then "PA_2".
  int nextId = 1;
  // Weak, so inspection never keeps objects alive. Entries of destroyed objects stay in the list
  // and are skipped when locked.
  QList<std::weak_ptr<SimulatedRoom>> rooms;
  QList<std::weak_ptr<SimulatedLocalAudioTrack>> tracks;
  QList<std::weak_ptr<SimulatedAudioVisualizer>> visualizers;

  QString makeSid(const char* prefix) { return QLatin1String(prefix) + QString::number(nextId++); }
};

namespace {

LiveKitError disposedError() {
  return LiveKitError(LiveKitError::Code::disposed, QStringLiteral("the room has been disposed"));
}

template <typename T>
QList<std::shared_ptr<T>> lockAll(const QList<std::weak_ptr<T>>& list) {
  // Only objects still alive, in creation order.
  QList<std::shared_ptr<T>> out;
  for (const auto& w : list)
    if (auto s = w.lock()) out.append(s);
  return out;
}

// QCoro moves from an lvalue given to co_return: hand it a copy, so that a
// member survives being returned.
template <typename T>
T copyOf(const T& value) {
  return value;
}

// Resumes at the next wake(), once. Awaiting the signal through QCoro queues one
// resumption per emission, and a second wake() in the same turn (a poke and a
// release) resumed a frame that was already gone.
struct NextWake {
  SimulatedControl* control;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) {
    // The connection lives in a shared_ptr captured by the slot, so the slot can disconnect itself
    // on its first call. The zero-delay timer then resumes the coroutine from the event loop,
    // outside the wake emission.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(control, &SimulatedControl::wake, control, [connection, handle] {
      QObject::disconnect(*connection);
      QTimer::singleShot(0, [handle] { handle.resume(); });
    });
  }
  void await_resume() const noexcept {}
};

}  // namespace

// ---- control ------------------------------------------------------------------------------------

void SimulatedControl::hold(const QString& op) { held_.insert(op); }

void SimulatedControl::release(const QString& op) {
  // Every call parked on op compares its ticket with this count, so one release frees all of them.
  // Taking op out of held_ lets later calls through without waiting. An op that was never held
  // still gets its count bumped.
  held_.remove(op);
  releases_[op] += 1;
  emit wake();
}

void SimulatedControl::releaseAll() {
  // Only ops currently held get their count bumped.
  for (const QString& op : std::as_const(held_)) releases_[op] += 1;
  held_.clear();
  emit wake();
}

void SimulatedControl::failNext(const QString& op, const QString& message,
                                LiveKitError::Code code) {
  // Replaces any earlier failure for op, so failNext() after failAlways() makes it fail once.
  failures_.insert(op, {message, code, false});
}

void SimulatedControl::failAlways(const QString& op, const QString& message,
                                  LiveKitError::Code code) {
  failures_.insert(op, {message, code, true});
}

// Leaves any hold on op in place.
void SimulatedControl::clearFailure(const QString& op) { failures_.remove(op); }

QCoro::Task<void> SimulatedControl::pass(QString op, std::function<bool()> abandoned) {
  // Recorded before any hold, cancellation or failure, so every call appears in order.
  calls_.append(op);
  if (held_.contains(op)) {
    // For example, if releases_ is 2 when the call arrives, it waits until a release makes the
    // count 3.
    const int ticket = releases_.value(op);
    waiting_[op] += 1;
    // Any wake re-runs this test. A wake that changed neither the count nor abandoned puts the
    // call back to sleep.
    while (releases_.value(op) == ticket && !(abandoned && abandoned()))
      co_await NextWake{this};
    waiting_[op] -= 1;
  }
  // Tested even for ops that were never held, and before failures. A cancelled call therefore
  // never uses up a failNext().
  if (abandoned && abandoned())
    throw LiveKitError(LiveKitError::Code::cancelled, op + QStringLiteral(" was cancelled"));
  const auto it = failures_.constFind(op);
  if (it != failures_.constEnd()) {
    const Failure failure = *it;
    // A one-shot failure is removed before throwing, so the next call passes.
    if (!failure.always) failures_.remove(op);
    throw LiveKitError(failure.code, failure.message);
  }
}

// ---- tracks -------------------------------------------------------------------------------------

SimulatedLocalAudioTrack::SimulatedLocalAudioTrack(std::shared_ptr<SimulatedShared> shared,
                                                   QString sid, AudioCaptureOptions options,
                                                   TrackSource source)
    : shared_(std::move(shared)), sid_(std::move(sid)), options_(std::move(options)),
      source_(source) {
  shared_->liveTracks += 1;
}

SimulatedLocalAudioTrack::~SimulatedLocalAudioTrack() {
  if (!disposed_) shared_->liveTracks -= 1;
}

void SimulatedLocalAudioTrack::check() const {
  if (disposed_) throw LiveKitError(LiveKitError::Code::disposed, QStringLiteral("track disposed"));
}

QCoro::Task<void> SimulatedLocalAudioTrack::setVolume(double volume) {
  // A local copy keeps the shared block, and the control being awaited, alive for the whole
  // coroutine.
  auto shared = shared_;
  co_await shared->control.pass(QStringLiteral("setVolume"));
  // Checked after the pass, so a dispose that lands while the call is held makes it throw
  // disposed.
  check();
  volume_ = volume;
  // Every applied value is recorded in order, repeats included.
  volumes_.append(volume);
  emit changed();
}

void SimulatedLocalAudioTrack::setCaptureOptions(const AudioCaptureOptions& options) {
  options_ = options;
}

QCoro::Task<void> SimulatedLocalAudioTrack::start() {
  auto shared = shared_;
  co_await shared->control.pass(QStringLiteral("trackStart"));
  check();
  started_ = true;
  emit changed();
}

QCoro::Task<void> SimulatedLocalAudioTrack::stop() {
  auto shared = shared_;
  co_await shared->control.pass(QStringLiteral("trackStop"));
  // Stopping a disposed track returns quietly, whereas start() throws.
  if (disposed_) co_return;
  started_ = false;
  emit changed();
}

QCoro::Task<void> SimulatedLocalAudioTrack::restart(std::optional<AudioCaptureOptions> options) {
  auto shared = shared_;
  co_await shared->control.pass(QStringLiteral("trackRestart"));
  check();
  // Without options the current ones are kept. Each restart is counted and leaves the track
  // started.
  if (options) options_ = *options;
  restarts_ += 1;
  started_ = true;
  emit changed();
}

QCoro::Task<void> SimulatedLocalAudioTrack::mute() {
  auto shared = shared_;
  co_await shared->control.pass(QStringLiteral("trackMute"));
  check();
  setMutedState(true);
}

QCoro::Task<void> SimulatedLocalAudioTrack::unmute() {
  auto shared = shared_;
  co_await shared->control.pass(QStringLiteral("trackUnmute"));
  check();
  setMutedState(false);
}

void SimulatedLocalAudioTrack::setMutedState(bool muted) {
  // Emits only on a real change, so muting twice emits once.
  if (muted_ == muted) return;
  muted_ = muted;
  emit changed();
}

QCoro::Task<void> SimulatedLocalAudioTrack::applyConstraints(const QVariantMap& constraints) {
  auto shared = shared_;
  co_await shared->control.pass(QStringLiteral("applyConstraints"));
  check();
  constraints_.append(constraints);
}

QCoro::Task<AudioSenderStats> SimulatedLocalAudioTrack::senderStats() {
  auto shared = shared_;
  co_await shared->control.pass(QStringLiteral("senderStats"));
  check();
  // senderStats_ is returned only while the track is marked published; the local participant sets
  // that flag when it publishes.
  if (!published_)
    throw LiveKitError(LiveKitError::Code::notConnected, QStringLiteral("track not published"));
  co_return copyOf(senderStats_);
}

QCoro::Task<void> SimulatedLocalAudioTrack::dispose() {
  // Tested before the pass, so disposing an already disposed track records no trackDispose call.
  if (disposed_) co_return;
  auto shared = shared_;
  co_await shared->control.pass(QStringLiteral("trackDispose"));
  disposeNow();
}

void SimulatedLocalAudioTrack::disposeNow() {
  // Makes liveTracks drop exactly once, whether the track is disposed through dispose(),
  // unpublish() or both.
  if (disposed_) return;
  disposed_ = true;
  started_ = false;
  shared_->liveTracks -= 1;
  emit changed();
}

SimulatedRemoteAudioTrack::SimulatedRemoteAudioTrack(std::shared_ptr<SimulatedShared> shared,
                                                     QString sid, TrackSource source)
    : shared_(std::move(shared)), sid_(std::move(sid)), source_(source) {}

QCoro::Task<void> SimulatedRemoteAudioTrack::setVolume(double volume) {
  auto shared = shared_;
  co_await shared->control.pass(QStringLiteral("setVolume"));
  // Unlike the local track, there is no disposed check.
  volume_ = volume;
  volumes_.append(volume);
  emit changed();
}

void SimulatedRemoteAudioTrack::setMutedState(bool muted) {
  if (muted_ == muted) return;
  muted_ = muted;
  emit changed();
}

SimulatedLocalVideoTrack::SimulatedLocalVideoTrack(std::shared_ptr<SimulatedShared> shared,
                                                   QString sid, TrackSource source)
    : shared_(std::move(shared)), sid_(std::move(sid)), source_(source) {}

QCoro::Task<QList<VideoSenderStats>> SimulatedLocalVideoTrack::senderStats() {
  auto shared = shared_;
  co_await shared->control.pass(QStringLiteral("senderStats"));
  co_return copyOf(stats_);
}

void SimulatedLocalVideoTrack::setMutedState(bool muted) {
  if (muted_ == muted) return;
  muted_ = muted;
  emit changed();
}

void SimulatedLocalVideoTrack::pushFrame(const QImage& frame) {
  frame_ = frame;
  emit frameChanged();
}

SimulatedRemoteVideoTrack::SimulatedRemoteVideoTrack(QString sid, TrackSource source)
    : sid_(std::move(sid)), source_(source) {}

void SimulatedRemoteVideoTrack::setMutedState(bool muted) {
  if (muted_ == muted) return;
  muted_ = muted;
  emit changed();
}

void SimulatedRemoteVideoTrack::pushFrame(const QImage& frame) {
  frame_ = frame;
  emit frameChanged();
}

// ---- publications -------------------------------------------------------------------------------

SimulatedLocalTrackPublication::SimulatedLocalTrackPublication(QString sid, TrackKind kind,
                                                               TrackSource source,
                                                               std::shared_ptr<Track> track)
    : sid_(std::move(sid)), name_(trackSourceName(source)), kind_(kind), source_(source),
      track_(std::move(track)) {
  // Forwards the track's changed(), so muting the track notifies listeners of the publication.
  QObject::connect(track_.get(), &Track::changed, this, &TrackPublication::changed);
}

// Muted state is read from the track rather than stored here.
bool SimulatedLocalTrackPublication::isMuted() const { return track_->isMuted(); }

SimulatedRemoteTrackPublication::SimulatedRemoteTrackPublication(
    std::shared_ptr<SimulatedShared> shared, QString sid, QString name, TrackKind kind,
    TrackSource source, bool muted)
    : shared_(std::move(shared)), sid_(std::move(sid)), name_(std::move(name)), kind_(kind),
      source_(source), muted_(muted) {}

void SimulatedRemoteTrackPublication::notify() {
  emit changed();
  // If the owner or its room is gone, only the publication's own changed() fires.
  if (auto p = owner.lock())
    if (auto r = p->room.lock()) r->emitChanged();
}

QCoro::Task<void> SimulatedRemoteTrackPublication::enable() {
  // self keeps the publication alive across the await.
  auto self = shared_from_this();
  co_await shared_->control.pass(QStringLiteral("enable"));
  enabled_ = true;
  notify();
}

QCoro::Task<void> SimulatedRemoteTrackPublication::disable() {
  auto self = shared_from_this();
  co_await shared_->control.pass(QStringLiteral("disable"));
  enabled_ = false;
  notify();
}

QCoro::Task<void> SimulatedRemoteTrackPublication::setVideoQuality(VideoQuality quality) {
  auto self = shared_from_this();
  co_await shared_->control.pass(QStringLiteral("setVideoQuality"));
  quality_ = quality;
  notify();
}

void SimulatedRemoteTrackPublication::setMutedState(bool muted) {
  // Sets this flag and the flag of whichever kind of track is subscribed. With no track, only this
  // flag changes. No equality test is made, so changed() always fires.
  muted_ = muted;
  if (auto audio = std::dynamic_pointer_cast<SimulatedRemoteAudioTrack>(track_))
    audio->setMutedState(muted);
  if (auto video = std::dynamic_pointer_cast<SimulatedRemoteVideoTrack>(track_))
    video->setMutedState(muted);
  emit changed();
}

void SimulatedRemoteTrackPublication::setTrack(std::shared_ptr<Track> track) {
  // Passing null clears the track, which is how unsubscribe() detaches it.
  track_ = std::move(track);
  emit changed();
}

// ---- remote participant -------------------------------------------------------------------------

SimulatedRemoteParticipant::SimulatedRemoteParticipant(std::shared_ptr<SimulatedShared> shared,
                                                       RemoteParticipantSpec spec)
    : shared_(std::move(shared)), spec_(std::move(spec)) {
  // A spec without a sid gets "PA_" plus the identity; for example, "alice" becomes "PA_alice".
  // The shared counter is not used.
  if (spec_.sid.isEmpty()) spec_.sid = QStringLiteral("PA_") + spec_.identity;
}

QList<std::shared_ptr<TrackPublication>> SimulatedRemoteParticipant::trackPublications() const {
  return {publications_.begin(), publications_.end()};
}

void SimulatedRemoteParticipant::notify() {
  emit changed();
  if (auto r = room.lock()) r->emitChanged();
}

std::shared_ptr<SimulatedRemoteTrackPublication> SimulatedRemoteParticipant::publishTrack(
    TrackKind kind, TrackSource source, bool muted, bool subscribe) {
  auto pub = std::make_shared<SimulatedRemoteTrackPublication>(
      shared_, shared_->makeSid("TR_"), trackSourceName(source), kind, source, muted);
  // Weak, so the publication can reach this participant and its room without keeping either alive.
  pub->owner = weak_from_this();
  publications_.append(pub);
  // Order: the participant's changed(), then the room's trackPublished and changed(), then the
  // subscription events when subscribe is set.
  emit changed();
  if (auto r = room.lock()) {
    r->emitTrackPublished(pub, shared_from_this());
    r->emitChanged();
  }
  if (subscribe) this->subscribe(pub);
  return pub;
}

void SimulatedRemoteParticipant::subscribe(
    const std::shared_ptr<SimulatedRemoteTrackPublication>& publication) {
  // Subscribing twice is a no-op.
  if (publication->isSubscribed()) return;
  std::shared_ptr<Track> track;
  if (publication->kind() == TrackKind::audio) {
    auto audio = std::make_shared<SimulatedRemoteAudioTrack>(shared_, publication->sid(),
                                                             publication->source());
    // The new track starts with the publication's muted state.
    audio->setMutedState(publication->isMuted());
    track = audio;
  } else {
    auto video =
        std::make_shared<SimulatedRemoteVideoTrack>(publication->sid(), publication->source());
    video->setMutedState(publication->isMuted());
    track = video;
  }
  publication->setTrack(track);
  if (auto r = room.lock()) {
    r->emitTrackSubscribed(publication, shared_from_this());
    r->emitChanged();
  }
}

void SimulatedRemoteParticipant::unsubscribe(
    const std::shared_ptr<SimulatedRemoteTrackPublication>& publication) {
  // Unsubscribing when not subscribed is a no-op and emits nothing.
  if (!publication->isSubscribed()) return;
  publication->setTrack(nullptr);
  if (auto r = room.lock()) {
    r->emitTrackUnsubscribed(publication, shared_from_this());
    r->emitChanged();
  }
}

void SimulatedRemoteParticipant::unpublishTrack(
    const std::shared_ptr<SimulatedRemoteTrackPublication>& publication) {
  // A publication this participant doesn't hold is ignored.
  if (!publications_.contains(publication)) return;
  // Unsubscribed first, so listeners see trackUnsubscribed before trackUnpublished.
  unsubscribe(publication);
  publications_.removeAll(publication);
  emit changed();
  if (auto r = room.lock()) {
    r->emitTrackUnpublished(publication, shared_from_this());
    r->emitChanged();
  }
}

void SimulatedRemoteParticipant::setTrackMuted(
    const std::shared_ptr<SimulatedRemoteTrackPublication>& publication, bool muted) {
  // Always emits, even when the muted state doesn't change.
  publication->setMutedState(muted);
  emit changed();
  if (auto r = room.lock()) {
    r->emitTrackMuted(publication, shared_from_this(), muted);
    r->emitChanged();
  }
}

void SimulatedRemoteParticipant::setName(const QString& name) {
  spec_.name = name;
  notify();
}

void SimulatedRemoteParticipant::setMetadata(const QString& metadata) {
  spec_.metadata = metadata;
  emit changed();
  if (auto r = room.lock()) {
    r->emitMetadataChanged(shared_from_this());
    r->emitChanged();
  }
}

void SimulatedRemoteParticipant::setPermissions(const ParticipantPermissions& permissions) {
  spec_.permissions = permissions;
  emit changed();
  if (auto r = room.lock()) {
    r->emitPermissionsChanged(shared_from_this());
    r->emitChanged();
  }
}

void SimulatedRemoteParticipant::setAudioLevel(double level, bool speaking) {
  audioLevel_ = level;
  speaking_ = speaking;
  // Only the generic changed() events fire; the room raises no specific event for levels.
  notify();
}

void SimulatedRemoteParticipant::setConnectionQuality(ConnectionQuality quality) {
  quality_ = quality;
  emit changed();
  if (auto r = room.lock()) {
    r->emitQualityChanged(shared_from_this(), quality);
    r->emitChanged();
  }
}

std::shared_ptr<SimulatedRemoteTrackPublication> SimulatedRemoteParticipant::publication(
    TrackSource source) const {
  // Returns the first publication of that source, or null.
  for (const auto& p : publications_)
    if (p->source() == source) return p;
  return nullptr;
}

// ---- local participant --------------------------------------------------------------------------

SimulatedLocalParticipant::SimulatedLocalParticipant(std::shared_ptr<SimulatedShared> shared,
                                                     QString sid, QString identity, QString name)
    : shared_(std::move(shared)), sid_(std::move(sid)), identity_(std::move(identity)),
      name_(std::move(name)) {}

QList<std::shared_ptr<TrackPublication>> SimulatedLocalParticipant::trackPublications() const {
  return {publications_.begin(), publications_.end()};
}

void SimulatedLocalParticipant::notify() {
  emit changed();
  if (auto r = room.lock()) r->emitChanged();
}

std::shared_ptr<SimulatedLocalTrackPublication> SimulatedLocalParticipant::find(
    TrackSource source) const {
  for (const auto& p : publications_)
    if (p->source() == source) return p;
  return nullptr;
}

std::shared_ptr<SimulatedLocalAudioTrack> SimulatedLocalParticipant::microphoneTrack() const {
  const auto pub = find(TrackSource::microphone);
  // Null when there is no microphone publication, or when its track isn't a
  // SimulatedLocalAudioTrack.
  return pub ? std::dynamic_pointer_cast<SimulatedLocalAudioTrack>(pub->track()) : nullptr;
}

bool SimulatedLocalParticipant::isMicrophoneEnabled() const {
  const auto pub = find(TrackSource::microphone);
  // A published but muted microphone counts as disabled.
  return pub && !pub->isMuted();
}

bool SimulatedLocalParticipant::isScreenShareEnabled() const {
  const auto pub = find(TrackSource::screenShare);
  return pub && !pub->isMuted();
}

QCoro::Task<void> SimulatedLocalParticipant::setMicrophoneEnabled(
    bool enabled, std::optional<AudioCaptureOptions> options) {
  auto self = shared_from_this();
  // Recorded before the pass, so held and failing calls are recorded too.
  micCalls_.append({enabled, options});
  co_await shared_->control.pass(QStringLiteral("setMicrophoneEnabled"));
  // The room is checked after the pass, so a room disposed or disconnected while the call was held
  // makes it throw.
  const auto r = room.lock();
  if (!r || r->isDisposed()) throw disposedError();
  // Reconnecting counts as connected here.
  if (r->connectionState() != ConnectionState::connected &&
      r->connectionState() != ConnectionState::reconnecting)
    throw LiveKitError(LiveKitError::Code::notConnected, QStringLiteral("room not connected"));
  if (enabled) {
    // An empty canPublishSources allows every source. For example, canPublish set with sources
    // {screenShare} refuses the microphone. Permissions are checked only when enabling.
    const bool allowed = permissions_.canPublish &&
                         (permissions_.canPublishSources.isEmpty() ||
                          permissions_.canPublishSources.contains(TrackSource::microphone));
    if (!allowed)
      throw LiveKitError(LiveKitError::Code::failed,
                         QStringLiteral("insufficient permissions to publish the microphone"));
  }
  // With a publication already in place, enabling or disabling toggles its mute instead of
  // publishing. Options are applied only when enabling.
  if (auto pub = find(TrackSource::microphone)) {
    auto track = std::static_pointer_cast<SimulatedLocalAudioTrack>(pub->track());
    if (enabled && options) track->setCaptureOptions(*options);
    // For example, enabling a track that is not muted gives false == false, so nothing changes and
    // no events fire.
    if (track->isMuted() == !enabled) co_return;
    track->setMutedState(!enabled);
    emit changed();
    r->emitTrackMuted(pub, self, !enabled);
    r->emitChanged();
    co_return;
  }
  // Disabling with no microphone published does nothing.
  if (!enabled) co_return;
  auto track = std::make_shared<SimulatedLocalAudioTrack>(
      shared_, shared_->makeSid("TR_"), options.value_or(r->options().defaultAudioCaptureOptions),
      TrackSource::microphone);
  shared_->tracks.append(track);
  // Marked published and started, so senderStats() works and the track reads as running.
  track->setPublished(true);
  track->markStarted();
  auto pub = std::make_shared<SimulatedLocalTrackPublication>(track->sid(), TrackKind::audio,
                                                              TrackSource::microphone, track);
  publications_.append(pub);
  emit changed();
  r->emitTrackPublished(pub, self);
  r->emitChanged();
}

QCoro::Task<void> SimulatedLocalParticipant::setScreenShareEnabled(
    bool enabled, std::optional<ScreenShareCaptureOptions> options) {
  auto self = shared_from_this();
  const auto r = room.lock();
  // The publish defaults are captured at call time, before the pass; with no room they are
  // default-constructed.
  shareCalls_.append({enabled, options, r ? r->options().defaultVideoPublishOptions
                                          : VideoPublishOptions{}});
  co_await shared_->control.pass(QStringLiteral("setScreenShareEnabled"));
  // r was locked before the pass, so the room stays alive across a hold; a dispose during the hold
  // is caught here.
  if (!r || r->isDisposed()) throw disposedError();
  if (r->connectionState() != ConnectionState::connected &&
      r->connectionState() != ConnectionState::reconnecting)
    throw LiveKitError(LiveKitError::Code::notConnected, QStringLiteral("room not connected"));
  // Disabling unpublishes both the video and the screen audio, with no permission check.
  if (!enabled) {
    unpublishScreenShare();
    co_return;
  }
  // Already sharing: a no-op, with the options ignored and no permission check.
  if (find(TrackSource::screenShare)) co_return;
  const bool allowed = permissions_.canPublish &&
                       (permissions_.canPublishSources.isEmpty() ||
                        permissions_.canPublishSources.contains(TrackSource::screenShare));
  if (!allowed)
    throw LiveKitError(LiveKitError::Code::failed,
                       QStringLiteral("insufficient permissions to share the screen"));
  // The video track isn't added to shared tracks, so localTracks() never lists it.
  auto video = std::make_shared<SimulatedLocalVideoTrack>(shared_, shared_->makeSid("TR_"),
                                                          TrackSource::screenShare);
  auto pub = std::make_shared<SimulatedLocalTrackPublication>(video->sid(), TrackKind::video,
                                                              TrackSource::screenShare, video);
  publications_.append(pub);
  emit changed();
  r->emitTrackPublished(pub, self);
  // Screen audio is published only when the options, or the room's default, ask for it. It gets
  // default capture options and is not marked started.
  if (options.value_or(r->options().defaultScreenShareCaptureOptions).captureScreenAudio) {
    auto audio = std::make_shared<SimulatedLocalAudioTrack>(
        shared_, shared_->makeSid("TR_"), AudioCaptureOptions{}, TrackSource::screenShareAudio);
    shared_->tracks.append(audio);
    audio->setPublished(true);
    auto apub = std::make_shared<SimulatedLocalTrackPublication>(
        audio->sid(), TrackKind::audio, TrackSource::screenShareAudio, audio);
    publications_.append(apub);
    emit changed();
    r->emitTrackPublished(apub, self);
  }
  // One room changed() covers both publications.
  r->emitChanged();
}

void SimulatedLocalParticipant::unpublish(
    const std::shared_ptr<SimulatedLocalTrackPublication>& publication) {
  // Removed from the list first. Audio tracks are disposed here, lowering liveTracks; video tracks
  // are left as they are.
  publications_.removeAll(publication);
  if (auto audio = std::dynamic_pointer_cast<SimulatedLocalAudioTrack>(publication->track())) {
    audio->setPublished(false);
    audio->disposeNow();
  }
  emit changed();
  if (auto r = room.lock()) {
    r->emitTrackUnpublished(publication, shared_from_this());
    r->emitChanged();
  }
}

void SimulatedLocalParticipant::unpublishScreenShare() {
  if (auto pub = find(TrackSource::screenShare)) unpublish(pub);
  if (auto pub = find(TrackSource::screenShareAudio)) unpublish(pub);
}

void SimulatedLocalParticipant::clearPublications() {
  // A copy: unpublish() removes the list's own element.
  while (!publications_.isEmpty()) unpublish(std::shared_ptr(publications_.first()));
}

QCoro::Task<void> SimulatedLocalParticipant::publishData(const QByteArray& payload,
                                                         const DataPublishOptions& options) {
  auto self = shared_from_this();
  // Recorded before the pass, even if the send then fails.
  sent_.append({payload, options});
  co_await shared_->control.pass(QStringLiteral("publishData"));
  const auto r = room.lock();
  if (!r || r->isDisposed()) throw disposedError();
  // Strictly connected: unlike the microphone and screen share, reconnecting throws here.
  if (r->connectionState() != ConnectionState::connected)
    throw LiveKitError(LiveKitError::Code::notConnected, QStringLiteral("room not connected"));
}

void SimulatedLocalParticipant::setPermissions(const ParticipantPermissions& permissions) {
  permissions_ = permissions;
  emit changed();
  if (auto r = room.lock()) {
    r->emitPermissionsChanged(shared_from_this());
    r->emitChanged();
  }
}

void SimulatedLocalParticipant::setMetadata(const QString& metadata) {
  metadata_ = metadata;
  emit changed();
  if (auto r = room.lock()) {
    r->emitMetadataChanged(shared_from_this());
    r->emitChanged();
  }
}

void SimulatedLocalParticipant::setName(const QString& name) {
  name_ = name;
  notify();
}

void SimulatedLocalParticipant::setAudioLevel(double level, bool speaking) {
  audioLevel_ = level;
  speaking_ = speaking;
  notify();
}

void SimulatedLocalParticipant::setConnectionQuality(ConnectionQuality quality) {
  quality_ = quality;
  emit changed();
  if (auto r = room.lock()) {
    r->emitQualityChanged(shared_from_this(), quality);
    r->emitChanged();
  }
}

// ---- room ---------------------------------------------------------------------------------------

SimulatedRoom::SimulatedRoom(std::shared_ptr<SimulatedShared> shared, RoomOptions options)
    : shared_(std::move(shared)), options_(std::move(options)) {
  shared_->liveRooms += 1;
}

SimulatedRoom::~SimulatedRoom() {
  // Dropped without dispose(), so the count falls here and local audio tracks are disposed.
  // room.lock() fails inside the destructor, so no room events fire.
  if (!disposed_) {
    shared_->liveRooms -= 1;
    if (local_) local_->clearPublications();
  }
}

void SimulatedRoom::check() const {
  if (disposed_) throw disposedError();
}

QList<std::shared_ptr<RemoteParticipant>> SimulatedRoom::remoteParticipants() const {
  return {remotes_.begin(), remotes_.end()};
}

void SimulatedRoom::setOptions(const RoomOptions& options) { options_ = options; }

void SimulatedRoom::setLocalIdentity(const QString& identity, const QString& name) {
  localIdentity_ = identity;
  localName_ = name;
}

QCoro::Task<void> SimulatedRoom::connect(const QString& url, const QString& token) {
  // self keeps the room alive across the await.
  auto self = std::static_pointer_cast<SimulatedRoom>(shared_from_this());
  check();
  // Only a disconnected room may connect; connecting or connected throws failed.
  if (state_ != ConnectionState::disconnected)
    throw LiveKitError(LiveKitError::Code::failed, QStringLiteral("already connected"));
  // Each connect and each endSession() bump this number. A held connect whose number is no longer
  // current reads as abandoned and throws cancelled.
  const int attempt = ++connectAttempt_;
  state_ = ConnectionState::connecting;
  emit changed();
  const auto abandoned = [this, attempt] { return connectAttempt_ != attempt || disposed_; };
  try {
    co_await shared_->control.pass(QStringLiteral("connect"), abandoned);
  } catch (const LiveKitError& e) {
    // Only the current attempt resets the state; a superseded attempt leaves it to whatever
    // superseded it.
    if (connectAttempt_ == attempt) {
      state_ = ConnectionState::disconnected;
      emit changed();
    }
    // failed becomes connectFailed; other codes, such as cancelled, pass through unchanged.
    if (e.code() == LiveKitError::Code::failed)
      throw LiveKitError(LiveKitError::Code::connectFailed, e.message());
    throw;
  }
  // Checked after the pass, so a held connect with an empty URL still waits before failing.
  if (url.isEmpty() || token.isEmpty()) {
    state_ = ConnectionState::disconnected;
    emit changed();
    throw LiveKitError(LiveKitError::Code::connectFailed, QStringLiteral("missing URL or token"));
  }
  url_ = url;
  token_ = token;
  name_ = QStringLiteral("room");
  // Each connect makes a new local participant with a sid from the shared counter. Its name falls
  // back to the identity.
  local_ = std::make_shared<SimulatedLocalParticipant>(
      shared_, shared_->makeSid("PA_"), localIdentity_,
      localName_.isEmpty() ? localIdentity_ : localName_);
  local_->room = self;
  state_ = ConnectionState::connected;
  emit changed();
}

void SimulatedRoom::endSession(DisconnectReason reason) {
  // disconnected is emitted only when the session was up; ending a connect in progress emits only
  // changed().
  const bool wasUp =
      state_ == ConnectionState::connected || state_ == ConnectionState::reconnecting;
  connectAttempt_ += 1;  // a pending connect is abandoned
  state_ = ConnectionState::disconnected;
  // Publications are cleared while the local participant still reaches the room, so unpublished
  // events fire and audio tracks are disposed.
  if (local_) local_->clearPublications();
  local_.reset();
  remotes_.clear();
  speakers_.clear();
  // Wakes held calls so they re-test abandoned; a pending connect now sees its attempt superseded.
  shared_->control.poke();
  if (wasUp) emit disconnected(reason);
  emit changed();
}

QCoro::Task<void> SimulatedRoom::disconnect() {
  auto self = shared_from_this();
  // A no-op when disposed or disconnected, and no disconnect call is recorded.
  if (disposed_ || state_ == ConnectionState::disconnected) co_return;
  // A connect in progress ends at once, without passing disconnect, which abandons it.
  if (state_ == ConnectionState::connecting) {
    endSession(DisconnectReason::clientInitiated);
    co_return;
  }
  try {
    co_await shared_->control.pass(QStringLiteral("disconnect"));
  } catch (const LiveKitError&) {
    // A disconnect is never refused; the failure only shows it was asked for.
  }
  // Re-tested because the session may have ended during the hold, for example through
  // simulateDisconnect().
  if (state_ != ConnectionState::disconnected) endSession(DisconnectReason::clientInitiated);
}

QCoro::Task<void> SimulatedRoom::dispose() {
  auto self = shared_from_this();
  if (disposed_) co_return;
  co_await disconnect();
  try {
    co_await shared_->control.pass(QStringLiteral("dispose"));
  } catch (const LiveKitError&) {
  }
  // Re-tested after the awaits, since another dispose may have finished meanwhile; this keeps
  // liveRooms from dropping twice.
  if (disposed_) co_return;
  if (state_ != ConnectionState::disconnected) endSession(DisconnectReason::clientInitiated);
  disposed_ = true;
  shared_->liveRooms -= 1;
  // Called after disposed_ is set, so a held connect wakes, sees disposal through abandoned, and
  // is cancelled.
  shared_->control.poke();
}

QCoro::Task<void> SimulatedRoom::selectAudioInput(const MediaDevice& device) {
  auto self = shared_from_this();
  co_await shared_->control.pass(QStringLiteral("selectAudioInput"));
  // Checked after the pass, so disposal during a hold makes the call throw.
  check();
  input_ = device;
  inputSelections_.append(device);
  emit changed();
}

QCoro::Task<void> SimulatedRoom::selectAudioOutput(const MediaDevice& device) {
  auto self = shared_from_this();
  co_await shared_->control.pass(QStringLiteral("selectAudioOutput"));
  check();
  output_ = device;
  outputSelections_.append(device);
  emit changed();
}

QCoro::Task<std::optional<QList<RtcStatsReport>>> SimulatedRoom::publisherStats() {
  auto self = shared_from_this();
  co_await shared_->control.pass(QStringLiteral("publisherStats"));
  check();
  co_return copyOf(pubStats_);
}

QCoro::Task<std::optional<QList<RtcStatsReport>>> SimulatedRoom::subscriberStats() {
  auto self = shared_from_this();
  co_await shared_->control.pass(QStringLiteral("subscriberStats"));
  check();
  co_return copyOf(subStats_);
}

std::shared_ptr<SimulatedRemoteParticipant> SimulatedRoom::addRemoteParticipant(
    RemoteParticipantSpec spec) {
  // Works in any connection state, with no pass and no check for a duplicate identity.
  auto p = std::make_shared<SimulatedRemoteParticipant>(shared_, std::move(spec));
  p->room = std::static_pointer_cast<SimulatedRoom>(shared_from_this());
  remotes_.append(p);
  emit participantConnected(p);
  emit changed();
  return p;
}

void SimulatedRoom::removeRemoteParticipant(const QString& identity) {
  auto p = simulatedRemote(identity);
  if (!p) return;
  // trackPublications() returns a copy, so unpublishing while iterating is fine. Track events
  // reach listeners before participantDisconnected.
  for (const auto& pub : p->trackPublications())
    p->unpublishTrack(std::static_pointer_cast<SimulatedRemoteTrackPublication>(pub));
  remotes_.removeAll(p);
  // Dropped from the speakers without an activeSpeakersChanged.
  speakers_.removeIf([&](const auto& s) { return s == p; });
  emit participantDisconnected(p);
  emit changed();
}

std::shared_ptr<SimulatedRemoteParticipant> SimulatedRoom::simulatedRemote(
    const QString& identity) const {
  // Returns the first participant with that identity.
  for (const auto& p : remotes_)
    if (p->identity() == identity) return p;
  return nullptr;
}

void SimulatedRoom::setActiveSpeakers(const QStringList& identities) {
  speakers_.clear();
  // The local participant is matched first; unknown ids are skipped and the given order is kept.
  for (const QString& id : identities) {
    if (local_ && local_->identity() == id)
      speakers_.append(local_);
    else if (auto p = simulatedRemote(id))
      speakers_.append(p);
  }
  emit activeSpeakersChanged(speakers_);
  emit changed();
}

void SimulatedRoom::injectData(const QByteArray& payload, const QString& topic,
                               const QString& sender, bool reliable) {
  DataPacket packet{payload, topic, reliable, nullptr};
  if (!sender.isEmpty()) {
    packet.participant = simulatedRemote(sender);
    if (!packet.participant) return;  // the transport drops packets of unknown senders
  }
  emit dataReceived(packet);
}

void SimulatedRoom::simulateReconnecting() {
  // Only a connected room can start reconnecting; otherwise nothing happens.
  if (state_ != ConnectionState::connected) return;
  state_ = ConnectionState::reconnecting;
  emit reconnecting();
  emit changed();
}

void SimulatedRoom::simulateReconnected() {
  // Only from reconnecting; otherwise nothing happens.
  if (state_ != ConnectionState::reconnecting) return;
  state_ = ConnectionState::connected;
  emit reconnected();
  emit changed();
}

void SimulatedRoom::simulateDisconnect(DisconnectReason reason) {
  if (state_ == ConnectionState::disconnected) return;
  // self keeps the room alive while endSession() emits, should a listener drop the last reference.
  auto self = shared_from_this();
  endSession(reason);
}

// ---- visualiser ---------------------------------------------------------------------------------

SimulatedAudioVisualizer::SimulatedAudioVisualizer(std::shared_ptr<SimulatedShared> shared,
                                                   std::shared_ptr<LocalAudioTrack> track,
                                                   AudioVisualizerOptions options)
    : shared_(std::move(shared)), track_(std::move(track)), options_(options) {
  shared_->liveVisualizers += 1;
}

SimulatedAudioVisualizer::~SimulatedAudioVisualizer() {
  // Undoes only the counts that stop() or dispose() have not already undone.
  if (running_) shared_->runningVisualizers -= 1;
  if (!disposed_) shared_->liveVisualizers -= 1;
}

QCoro::Task<void> SimulatedAudioVisualizer::start() {
  auto shared = shared_;
  co_await shared->control.pass(QStringLiteral("visualizerStart"));
  // Starting a disposed visualiser throws. Starting twice counts once.
  if (disposed_) throw LiveKitError(LiveKitError::Code::disposed, QStringLiteral("disposed"));
  if (running_) co_return;
  running_ = true;
  shared->runningVisualizers += 1;
}

QCoro::Task<void> SimulatedAudioVisualizer::stop() {
  auto shared = shared_;
  co_await shared->control.pass(QStringLiteral("visualizerStop"));
  // Also works on a disposed visualiser, and is a no-op when not running.
  if (!running_) co_return;
  running_ = false;
  shared->runningVisualizers -= 1;
}

QCoro::Task<void> SimulatedAudioVisualizer::dispose() {
  if (disposed_) co_return;
  auto shared = shared_;
  co_await shared->control.pass(QStringLiteral("visualizerDispose"));
  // Re-tested after the await, so two overlapping disposals lower the counts only once.
  if (disposed_) co_return;
  if (running_) {
    running_ = false;
    shared->runningVisualizers -= 1;
  }
  disposed_ = true;
  shared->liveVisualizers -= 1;
  track_.reset();
}

void SimulatedAudioVisualizer::emitBands(const QList<double>& bands) {
  // Bands are dropped unless the visualiser is running.
  if (running_) emit bandsChanged(bands);
}

// ---- engine -------------------------------------------------------------------------------------

SimulatedEngine::SimulatedEngine() : shared_(std::make_shared<SimulatedShared>()) {
  // One input and one output device exist from the start.
  inputs_ = {{QStringLiteral("mic-1"), QStringLiteral("Simulated microphone"),
              MediaDevice::Kind::audioInput}};
  outputs_ = {{QStringLiteral("speaker-1"), QStringLiteral("Simulated speaker"),
               MediaDevice::Kind::audioOutput}};
}

SimulatedEngine::~SimulatedEngine() = default;

SimulatedControl& SimulatedEngine::control() { return shared_->control; }

QCoro::Task<std::shared_ptr<Room>> SimulatedEngine::createRoom(const RoomOptions& options) {
  auto shared = shared_;
  // Passed before creating anything, so a failed createRoom makes no room and changes no count.
  co_await shared->control.pass(QStringLiteral("createRoom"));
  auto room = std::make_shared<SimulatedRoom>(shared, options);
  shared->rooms.append(room);
  co_return room;
}

QCoro::Task<std::shared_ptr<LocalAudioTrack>> SimulatedEngine::createLocalAudioTrack(
    const AudioCaptureOptions& options) {
  auto shared = shared_;
  co_await shared->control.pass(QStringLiteral("createLocalAudioTrack"));
  auto track = std::make_shared<SimulatedLocalAudioTrack>(shared, shared->makeSid("TR_"), options,
                                                          TrackSource::microphone);
  shared->tracks.append(track);
  co_return track;
}

std::shared_ptr<AudioVisualizer> SimulatedEngine::createAudioVisualizer(
    const std::shared_ptr<LocalAudioTrack>& track, const AudioVisualizerOptions& options) {
  auto v = std::make_shared<SimulatedAudioVisualizer>(shared_, track, options);
  shared_->visualizers.append(v);
  return v;
}

QCoro::Task<QList<MediaDevice>> SimulatedEngine::audioInputDevices() {
  auto shared = shared_;
  co_await shared->control.pass(QStringLiteral("audioInputDevices"));
  co_return copyOf(inputs_);
}

QCoro::Task<QList<MediaDevice>> SimulatedEngine::audioOutputDevices() {
  auto shared = shared_;
  co_await shared->control.pass(QStringLiteral("audioOutputDevices"));
  co_return copyOf(outputs_);
}

std::optional<MediaDevice> SimulatedEngine::defaultAudioInput() const {
  // An explicit default wins, then the first listed device. With an empty list and no default,
  // there is none.
  if (defaultInput_) return defaultInput_;
  if (!inputs_.isEmpty()) return inputs_.first();
  return std::nullopt;
}

std::optional<MediaDevice> SimulatedEngine::defaultAudioOutput() const {
  if (defaultOutput_) return defaultOutput_;
  if (!outputs_.isEmpty()) return outputs_.first();
  return std::nullopt;
}

void SimulatedEngine::setAudioInputs(QList<MediaDevice> devices) {
  inputs_ = std::move(devices);
  // Emitted on every set, even when the list is unchanged.
  emit devicesChanged();
}

void SimulatedEngine::setAudioOutputs(QList<MediaDevice> devices) {
  outputs_ = std::move(devices);
  emit devicesChanged();
}

void SimulatedEngine::setDefaultAudioInput(std::optional<MediaDevice> device) {
  defaultInput_ = std::move(device);
  emit devicesChanged();
}

void SimulatedEngine::setDefaultAudioOutput(std::optional<MediaDevice> device) {
  defaultOutput_ = std::move(device);
  emit devicesChanged();
}

QList<std::shared_ptr<SimulatedRoom>> SimulatedEngine::rooms() const {
  return lockAll(shared_->rooms);
}

std::shared_ptr<SimulatedRoom> SimulatedEngine::lastRoom() const {
  // Newest first, skipping rooms already destroyed.
  for (auto it = shared_->rooms.crbegin(); it != shared_->rooms.crend(); ++it)
    if (auto r = it->lock()) return r;
  return nullptr;
}

QList<std::shared_ptr<SimulatedLocalAudioTrack>> SimulatedEngine::localTracks() const {
  return lockAll(shared_->tracks);
}

QList<std::shared_ptr<SimulatedAudioVisualizer>> SimulatedEngine::visualizers() const {
  return lockAll(shared_->visualizers);
}

std::shared_ptr<SimulatedAudioVisualizer> SimulatedEngine::lastVisualizer() const {
  for (auto it = shared_->visualizers.crbegin(); it != shared_->visualizers.crend(); ++it)
    if (auto v = it->lock()) return v;
  return nullptr;
}

// These counts are read straight from the shared block, so they include objects whose owners have
// dropped them but which are still alive elsewhere.
int SimulatedEngine::liveRooms() const { return shared_->liveRooms; }
int SimulatedEngine::liveLocalTracks() const { return shared_->liveTracks; }
int SimulatedEngine::liveVisualizers() const { return shared_->liveVisualizers; }
int SimulatedEngine::runningVisualizers() const { return shared_->runningVisualizers; }

}  // namespace qorvel::livekit
