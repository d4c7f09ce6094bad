// The screen share: publishing the local screen under a claim the server grants
// and the sharer renews, the tier announcement, and receiving other members'
// shares only while the user watches them.
#include "base/async/detached.h"
#include "base/errors/errors.h"
#include "base/json/json.h"
#include "core/api/api_providers.h"
#include "core/auth/auth_controller.h"
#include "features/room/screen_share_quality.h"
#include "features/room/screen_share_tracks.h"
#include "features/room/voice_host.h"
#include "features/room/voice_room_controller.h"
#include "features/room/voice_room_log.h"
#include "platform/livekit/livekit.h"

#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace qorvel {

namespace {

using livekit::TrackSource;

// Data topic the tier announcement is published under by _broadcastScreenShareQuality.
const QString kTopic = QStringLiteral("screen_share");
// User-facing error texts: kFailedPrefix goes before every reason in _screenShareFailed; the two
// texts below are the reasons for a failed publish and a failed unpublish.
const QString kFailedPrefix = QStringLiteral("屏幕共享失败：");
const QString kNotStartedText = QStringLiteral("未能开始共享");
const QString kNotStoppedText = QStringLiteral("未能停止共享");
// Period of the renewal timer: while the local share lasts, each tick calls touchScreenShare for
// the claimed channel, so the first renewal comes 30 seconds after the start.
constexpr std::chrono::seconds kLeaseInterval{30};

// Callers name the step before awaiting: GCC 12 destroys a lambda temporary in a co_await twice.
template <typename F>
QCoro::Task<void> ignoreFailure(F step) {
  // Awaits the step and swallows any exception, so a best-effort step (a release, a data publish,
  // a subscription toggle) cannot abort the coroutine that follows it.
  try {
    co_await step();
  } catch (...) {
  }
}

// The remote publications of one source kind, taken out before any await: the
// lists may change while a step runs.
QList<std::shared_ptr<livekit::RemoteTrackPublication>> remoteShares(const livekit::Room& room,
                                                                     TrackSource source) {
  // Participants that are null are skipped, and publications that are not remote are dropped by
  // the cast.
  QList<std::shared_ptr<livekit::RemoteTrackPublication>> out;
  for (const auto& participant : room.remoteParticipants()) {
    if (!participant) continue;
    for (const auto& pub : participant->trackPublications()) {
      if (pub->source() != source) continue;
      if (auto remote = std::dynamic_pointer_cast<livekit::RemoteTrackPublication>(pub))
        out << remote;
    }
  }
  return out;
}

}  // namespace

// Watching means any mode other than idle; this decides whether remote share video is enabled and
// whether a viewer quality is requested.
bool VoiceRoomController::_isWatchingScreenShare() const {
  return state().screenShareWatchMode != ScreenShareWatchMode::idle;
}

// ---- start and stop -----------------------------------------------------------------------------

QCoro::Task<void> VoiceRoomController::setScreenShare(ScreenShareArgs args) {
  // Without a room or a local participant nothing happens. Otherwise state().screenSharing alone
  // picks stop or start, so the args matter only on start.
  if (!room_ || !room_->localParticipant()) co_return;
  if (state().screenSharing)
    co_await _stopScreenShare();
  else
    co_await _startScreenShare(std::move(args));
}

QCoro::Task<void> VoiceRoomController::_startScreenShare(ScreenShareArgs args) {
  // Taken before any await: after each await, _current(this, generation, alive) together with
  // room_ != room tells that the controller is gone or the session changed, and then nothing more
  // may be written.
  const auto alive = lifetime();
  const quint64 generation = generation_;
  const auto room = room_;
  const ScreenShareQuality quality = args.quality;
  // The original tier needs a signed-in user with canOriginalScreenShare; otherwise an error is
  // written and no claim is asked for.
  if (ScreenShareQualityX::isOriginal(quality)) {
    const AuthState auth = ref().read(authProvider);
    if (!auth.user || !auth.user->canOriginalScreenShare) {
      _write({.error = QStringLiteral("原画共享需要管理员开通权限")});
      co_return;
    }
  }
  // One sharer per room: if any remote member already shares, the start is refused before the
  // server is asked.
  if (anyRemoteScreenShare(*room)) {
    _write({.error = QStringLiteral("当前已有成员在共享屏幕")});
    co_return;
  }
  const bool captureAudio = args.captureAudio.value_or(false);
  // Without a channel there is nothing to claim, so the start ends quietly with no error.
  if (!state().channel) co_return;
  const QString channelId = state().channel->id;
  const auto api = _api();

  std::exception_ptr failure;
  try {
    const QString tierName = ScreenShareQualityX::name(quality);
    // The server claim comes first; if it throws, the outer catch keeps the exception and
    // failureText(failure) becomes the reason. Nothing is published yet, so there is nothing to
    // release.
    co_await api->claimScreenShare(channelId, tierName);
    if (!_current(this, generation, alive) || room_ != room) {
      // The session ended meanwhile: the claim must not outlive it.
      detached(api->releaseScreenShare(channelId), "screen share release");
      co_return;
    }

    try {
      // The room options are copied, given the tier's encoding, simulcast layers and degradation
      // preference, and set before setScreenShareEnabled so that publish runs with them.
      livekit::RoomOptions options = room->options();
      const ScreenShareTier tier = ScreenShareQualityX::tier(quality);
      livekit::VideoPublishOptions& video = options.defaultVideoPublishOptions;
      video.screenShareEncoding = livekit::VideoEncoding{tier.maxBitrate, double(tier.frameRate)};
      video.simulcast = true;
      video.screenShareSimulcastLayers = ScreenShareQualityX::simulcastLayers();
      video.degradationPreference = ScreenShareQualityX::degradationPreference(quality);
      room->setOptions(options);
    } catch (...) {
      // The share goes on with the options as they were.
    }

    std::exception_ptr publishFailure;
    try {
      const auto host = _host();
      // Sidetone is stopped before capture starts; _stopScreenShare and _screenShareFailed sync it
      // again afterwards.
      co_await host->stopSidetone();
      const ScreenShareTier tier = ScreenShareQualityX::tier(quality);
      // Capture takes the same tier as the encoding: its resolution, bitrate and frame-rate cap,
      // plus the chosen desktop source and whether system audio is captured.
      livekit::ScreenShareCaptureOptions capture;
      capture.params = livekit::VideoParameters{
          tier.width, tier.height, livekit::VideoEncoding{tier.maxBitrate, double(tier.frameRate)}};
      capture.sourceId = args.desktopSourceId;
      capture.maxFrameRate = tier.frameRate;
      capture.captureScreenAudio = captureAudio;
      const auto local = room->localParticipant();
      // A local participant gone since setScreenShare checked is treated as a publish failure, so
      // the claim below is released.
      if (!local) throw livekit::LiveKitError(livekit::LiveKitError::Code::notConnected,
                                              QStringLiteral("room not connected"));
      co_await local->setScreenShareEnabled(true, capture);
      if (!_current(this, generation, alive) || room_ != room) {
        // Published into a room that is going away: its teardown ends the share.
        detached(api->releaseScreenShare(channelId), "screen share release");
        co_return;
      }
      // Remembers the tier being sent; cleared on stop and when the local share is unpublished.
      publishedScreenShareQuality_ = quality;
    } catch (...) {
      publishFailure = std::current_exception();
    }
    // After a failed publish the claim is released first, its own failure ignored, and the error
    // is shown with kNotStartedText only if the session is still current.
    if (publishFailure) {
      const auto release = [&] { return api->releaseScreenShare(channelId); };
      co_await ignoreFailure(release);
      if (_current(this, generation, alive)) _screenShareFailed(publishFailure, kNotStartedText);
      co_return;
    }
    // On success, in order: the state records the tier, lease renewal starts, the other members
    // hear the tier, and the room state is synced.
    _write({.publisherScreenShareQuality = quality});
    _startScreenShareLease(channelId);
    _broadcastScreenShareQuality(quality);
    _syncRoom();
    qCInfo(lcVoice) << "screen share started:" << ScreenShareQualityX::name(quality);
  } catch (...) {
    failure = std::current_exception();
  }
  // Reached by errors from the claim or from the steps after the publish; each is reported with
  // its own text, and only for a still-current session.
  if (failure && _current(this, generation, alive)) _screenShareFailed(failure, failureText(failure));
}

QCoro::Task<void> VoiceRoomController::_stopScreenShare() {
  const auto alive = lifetime();
  const quint64 generation = generation_;
  const auto room = room_;
  std::exception_ptr failure;
  try {
    // Unpublishing comes first; if it fails, the lease, the claim and the state are left as they
    // are and only the error is shown.
    const auto local = room->localParticipant();
    co_await local->setScreenShareEnabled(false);
  } catch (...) {
    failure = std::current_exception();
  }
  // If the session changed during the unpublish, nothing else runs: the lease, claim and state now
  // belong to another session.
  if (!_current(this, generation, alive)) co_return;
  if (failure) {
    _screenShareFailed(failure, kNotStoppedText);
    co_return;
  }
  publishedScreenShareQuality_.reset();
  _stopScreenShareLease();
  // The channel is copied out of the state because the release lambda refers to it across the
  // await, while state() may change meanwhile.
  const std::optional<Channel> channel = state().channel;
  if (channel) {
    const auto api = _api();
    const auto release = [&] { return api->releaseScreenShare(channel->id); };
    co_await ignoreFailure(release);
    if (!_current(this, generation, alive)) co_return;
  }
  // Also drops the user back out of watching and clears the tier shown for the sharer.
  _write({.screenShareWatchMode = ScreenShareWatchMode::idle,
          .clearPublisherScreenShareQuality = true});
  // A null tier tells receivers to clear the tier they show for this member (see
  // _receiveScreenShareData).
  _broadcastScreenShareQuality(std::nullopt);
  const auto syncSidetone = [&] { return _syncSidetone(); };
  co_await ignoreFailure(syncSidetone);
  if (!_current(this, generation, alive)) co_return;
  // A mic capture restart flagged in pendingCaptureRestart_ runs once the share is down; the flag
  // is cleared before the await so it runs only once.
  if (pendingCaptureRestart_) {
    pendingCaptureRestart_ = false;
    const auto restartCapture = [&] { return _restartLocalMicCapture(); };
    co_await ignoreFailure(restartCapture);
    if (!_current(this, generation, alive)) co_return;
  }
  _syncRoom();
  qCInfo(lcVoice) << "screen share stopped";
}

void VoiceRoomController::_screenShareFailed(const std::exception_ptr& failure, const QString& reason) {
  // Logs the detail, publishes the prefixed error and syncs the sidetone again in the background,
  // since a start stops it before capturing.
  qCWarning(lcVoice) << "screen share failed:" << deviceFailureDetail(failure);
  _write({.error = kFailedPrefix + reason});
  detached(_syncSidetone(), "sidetone sync");
}

// ---- lease and announcement ---------------------------------------------------------------------

void VoiceRoomController::_startScreenShareLease(QString channelId) {
  // Any earlier timer is dropped first, so at most one renewal timer exists.
  _stopScreenShareLease();
  screenShareLeaseTimer_ = std::make_unique<QTimer>();
  screenShareLeaseTimer_->setInterval(kLeaseInterval);
  // The timer itself is the context object, so destroying it in _stopScreenShareLease also drops
  // this connection; channelId is captured by value and outlives the caller.
  QObject::connect(screenShareLeaseTimer_.get(), &QTimer::timeout, screenShareLeaseTimer_.get(),
                   [this, channelId] {
                     // Not awaited: a failed renewal is logged and the next one tries again.
                     detached(_api()->touchScreenShare(channelId), "screen share renewal");
                   });
  screenShareLeaseTimer_->start();
}

void VoiceRoomController::_stopScreenShareLease() {
  screenShareLeaseTimer_.reset();
}

void VoiceRoomController::_broadcastScreenShareQuality(std::optional<ScreenShareQuality> quality) {
  if (!room_) return;
  const auto local = room_->localParticipant();
  if (!local) return;
  Json message = Json::object();
  // The message is {"type": "screen_share_quality", "quality": tier name}, or with a null quality
  // when the share ends.
  message["type"] = "screen_share_quality";
  message["quality"] = quality ? Json(ScreenShareQualityX::name(*quality).toStdString()) : Json();
  const std::string text = message.dump();
  const QByteArray payload(text.data(), qsizetype(text.size()));
  // sender and bytes are passed as parameters of the coroutine lambda, so they are stored in its
  // frame and stay valid after this function returns; the publish is reliable.
  detached(
      [](std::shared_ptr<livekit::LocalParticipant> sender, QByteArray bytes) -> QCoro::Task<void> {
        const auto publish = [&] {
          return sender->publishData(bytes, livekit::DataPublishOptions{.reliable = true, .topic = kTopic});
        };
        co_await ignoreFailure(publish);
      }(local, payload),
      "screen share announcement");
}

void VoiceRoomController::_receiveScreenShareData(const livekit::DataPacket& packet) {
  if (!room_ || !packet.participant) return;
  // Only the member who shares now speaks for its share; an echo of our own never counts.
  const auto local = room_->localParticipant();
  // Packets from the local identity are dropped.
  if (local && packet.participant->identity() == local->identity()) return;
  // Only a sender whose screen share is published and unmuted is believed.
  if (!hasUnmutedScreenShare(*packet.participant)) return;

  // Strict UTF-8 decoding: a payload with any invalid byte is dropped. parse is then called with
  // exceptions off, so bad JSON is rejected by the object check instead of throwing.
  QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString decoded = strict.decode(packet.payload);
  if (strict.hasError()) return;
  const std::string text = decoded.toStdString();
  const Json message = Json::parse(text, nullptr, false);
  if (!message.is_object()) return;
  const auto type = message.find("type");
  if (type == message.end() || !type->is_string() ||
      type->get<std::string>() != "screen_share_quality")
    return;
  const auto quality = message.find("quality");
  // A non-empty string sets the tier through fromName; a missing, null, non-string or empty
  // quality clears it. Example: {"type": "screen_share_quality", "quality": null} clears it.
  if (quality != message.end() && quality->is_string() && !quality->get<std::string>().empty()) {
    const ScreenShareQuality tier =
        ScreenShareQualityX::fromName(QString::fromStdString(quality->get<std::string>()));
    _write({.publisherScreenShareQuality = tier});
    // A viewer on original whose sharer sends a tier that is not original is moved to high in the
    // background.
    if (state().screenShareViewerQuality == ScreenShareViewerQuality::original &&
        !ScreenShareQualityX::isOriginal(tier))
      detached(setScreenShareViewerQuality(ScreenShareViewerQuality::high), "viewer quality");
    return;
  }
  _write({.clearPublisherScreenShareQuality = true});
}

// ---- watching -----------------------------------------------------------------------------------

QCoro::Task<void> VoiceRoomController::setScreenShareWatchMode(ScreenShareWatchMode mode) {
  // The mode is written first because _syncScreenShareSubscriptions reads it through
  // _isWatchingScreenShare.
  _write({.screenShareWatchMode = mode, .clearError = true});
  co_await _syncScreenShareSubscriptions();
}

QCoro::Task<void> VoiceRoomController::setScreenShareViewerQuality(
    ScreenShareViewerQuality quality) {
  // The requested quality is kept only if the sharer's current tier offers it; otherwise high is
  // used.
  const auto offered = ScreenShareViewerQualityX::availableFor(state().publisherScreenShareQuality);
  _write({.screenShareViewerQuality =
              offered.contains(quality) ? quality : ScreenShareViewerQuality::high,
          .clearError = true});
  co_await _applyScreenShareViewerQuality();
}

// For each remote participant, share video is enabled while watching and disabled otherwise, and
// share audio goes through _applyPublicationAudio. The participant list and each one's
// publications are copied before any await.
QCoro::Task<void> VoiceRoomController::_syncScreenShareSubscriptions() {
  const auto alive = lifetime();
  const auto room = room_;
  if (!room) co_return;
  const bool watching = _isWatchingScreenShare();
  const auto participants = room->remoteParticipants();
  for (const auto& participant : participants) {
    if (!participant) continue;
    const QString identity = participant->identity();
    QList<std::shared_ptr<livekit::RemoteTrackPublication>> video;
    QList<std::shared_ptr<livekit::RemoteTrackPublication>> audio;
    for (const auto& pub : participant->trackPublications()) {
      auto remote = std::dynamic_pointer_cast<livekit::RemoteTrackPublication>(pub);
      if (!remote) continue;
      if (remote->source() == TrackSource::screenShare) video << remote;
      if (remote->source() == TrackSource::screenShareAudio) audio << remote;
    }
    for (const auto& pub : video) {
      const auto follow = [&] { return watching ? pub->enable() : pub->disable(); };
      co_await ignoreFailure(follow);
      // An await may let the controller end or the room be replaced; then the loop stops.
      if (alive.expired() || room_ != room) co_return;
    }
    for (const auto& pub : audio) {
      const auto applyAudio = [&] { return _applyPublicationAudio(identity, pub); };
      co_await ignoreFailure(applyAudio);
      if (alive.expired() || room_ != room) co_return;
    }
  }
  // Watching is read again instead of reusing watching, since the mode may have changed during the
  // awaits.
  if (_isWatchingScreenShare()) co_await _applyScreenShareViewerQuality();
}

QCoro::Task<void> VoiceRoomController::_applyScreenShareViewerQuality() {
  const auto alive = lifetime();
  const auto room = room_;
  if (!room || !_isWatchingScreenShare()) co_return;
  // Maps the chosen viewer quality and the sharer's tier to a layer; with no layer nothing is
  // requested.
  const auto layer = ScreenShareViewerQualityX::liveKitQualityFor(
      state().screenShareViewerQuality, state().publisherScreenShareQuality);
  if (!layer) co_return;
  const auto shares = remoteShares(*room, TrackSource::screenShare);
  for (const auto& pub : shares) {
    const auto request = [&] { return pub->setVideoQuality(*layer); };
    co_await ignoreFailure(request);
    if (alive.expired() || room_ != room) co_return;
  }
}

// Every share video and audio publication of each remote participant is disabled and enabled again
// to force a new subscription; the final sync then applies the watch mode, which turns video off
// again if the user is not watching.
QCoro::Task<void> VoiceRoomController::refreshScreenShareSubscription() {
  const auto alive = lifetime();
  const auto room = room_;
  if (!room) co_return;
  const auto participants = room->remoteParticipants();
  for (const auto& participant : participants) {
    if (!participant) continue;
    QList<std::shared_ptr<livekit::RemoteTrackPublication>> shares;
    for (const TrackSource source : {TrackSource::screenShare, TrackSource::screenShareAudio}) {
      for (const auto& pub : participant->trackPublications()) {
        if (pub->source() != source) continue;
        if (auto remote = std::dynamic_pointer_cast<livekit::RemoteTrackPublication>(pub))
          shares << remote;
      }
    }
    for (const auto& pub : shares) {
      const auto disable = [&] { return pub->disable(); };
      co_await ignoreFailure(disable);
      if (alive.expired() || room_ != room) co_return;
      const auto enable = [&] { return pub->enable(); };
      co_await ignoreFailure(enable);
      if (alive.expired() || room_ != room) co_return;
    }
  }
  co_await _syncScreenShareSubscriptions();
}

// ---- share sound --------------------------------------------------------------------------------

QCoro::Task<void> VoiceRoomController::setScreenShareVolume(double volume) {
  // The volume is clamped to 0..1 (1.7 becomes 1.0) and, unlike the muted flag, persisted, then
  // applied to all remote audio.
  _write({.screenShareVolume = std::clamp(volume, 0.0, 1.0), .clearError = true});
  _persistAudioPreferences();
  co_await _applyAllRemoteAudio();
}

QCoro::Task<void> VoiceRoomController::setScreenShareMuted(bool muted) {
  _write({.screenShareMuted = muted, .clearError = true});
  co_await _applyAllRemoteAudio();
}

QCoro::Task<void> VoiceRoomController::toggleScreenShareMuted() {
  // Toggles from the current state, so two quick calls can both read the old value before the
  // first write.
  co_await setScreenShareMuted(!state().screenShareMuted);
}

// ---- room events --------------------------------------------------------------------------------

void VoiceRoomController::_onTrackPublished(
    const std::shared_ptr<livekit::TrackPublication>& publication) {
  // A share published while the user is not watching is switched off at once.
  if (publication && isScreenShareSource(publication->source()))
    detached(_syncScreenShareSubscriptions(), "share subscriptions");
}

void VoiceRoomController::_onTrackSubscribed(
    const std::shared_ptr<livekit::RemoteTrackPublication>& publication,
    const std::shared_ptr<livekit::RemoteParticipant>& participant) {
  if (!publication || !participant) return;
  // Share tracks, video or audio, go through the full subscription sync; other audio tracks get
  // their per-participant audio; any other track is ignored here.
  if (isScreenShareSource(publication->source())) {
    detached(_syncScreenShareSubscriptions(), "share subscriptions");
    return;
  }
  if (publication->kind() != livekit::TrackKind::audio) return;
  detached(_applyPublicationAudio(participant->identity(), publication), "track subscribed");
}

void VoiceRoomController::_onTrackUnpublished(
    const std::shared_ptr<livekit::TrackPublication>& publication,
    const std::shared_ptr<livekit::Participant>& participant) {
  if (!publication || !participant || !isScreenShareSource(publication->source())) return;
  // When the local participant has no unmuted share left, whoever ended it, the lease stops, the
  // claim is released in the background and the sent tier is forgotten.
  if (participant->isLocal() && !hasUnmutedScreenShare(*participant)) {
    // Ended by a moderator, by the capture or by a stop: the claim goes back either way.
    _stopScreenShareLease();
    if (const auto channel = state().channel)
      detached(_api()->releaseScreenShare(channel->id), "screen share release");
    publishedScreenShareQuality_.reset();
  }
  const VoiceRoomState& s = state();
  // With no remote share left, watching is reset and the sharer's tier cleared, written only when
  // one of them is set, so the state is not republished for nothing.
  const bool remoteShareLeft = room_ && anyRemoteScreenShare(*room_);
  if (!remoteShareLeft &&
      (s.screenShareWatchMode != ScreenShareWatchMode::idle || s.publisherScreenShareQuality))
    _write({.screenShareWatchMode = ScreenShareWatchMode::idle,
            .clearPublisherScreenShareQuality = true});
}

}  // namespace qorvel
