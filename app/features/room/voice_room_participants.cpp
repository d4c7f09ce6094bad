// Participants, speaking levels, the microphone test and the link statistics.
#include "base/async/detached.h"
#include "base/config/app_config.h"
#include "base/errors/errors.h"
#include "base/json/json.h"
#include "features/room/media_engine_provider.h"
#include "features/room/screen_share_tracks.h"
#include "features/room/voice_room_controller.h"
#include "features/room/voice_room_log.h"
#include "platform/json/bounded_json.h"
#include "platform/livekit/livekit.h"

#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace qorvel {

namespace {

using livekit::TrackSource;

// Levels are on a 0..1 scale.
constexpr double kMeasured = 0.01;      // a meter level above this counts
constexpr double kSpeaking = 0.14;      // and from this on the member speaks
constexpr double kSpeakerFloor = 0.42;  // a quiet speaker is shown at least this loud
// This is the smallest change in the local level that _speakingChanged writes: 0.30 to 0.31 is
// ignored, 0.30 to 0.33 is written.
constexpr double kOwnLevelStep = 0.02;
// The same threshold per member: 0.50 to 0.53 is ignored, 0.50 to 0.55 is written.
constexpr double kMemberLevelStep = 0.04;
// In percentage points: when the round trip is unchanged, a loss moving from 2.0 to 2.1 is not
// written.
constexpr double kLossStep = 0.2;

// An accepted avatar path must contain this segment.
const QString kAvatarPath = QStringLiteral("/api/v1/media/avatars/");

// Returns nothing when the key is missing, holds a non-string, or is blank after trimming.
std::optional<QString> trimmedText(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  const QString text = QString::fromStdString(it->get<std::string>()).trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text;
}

bool mayPublishMicrophone(const livekit::Participant& p) {
  const livekit::ParticipantPermissions perms = p.permissions();
  // An empty source list permits every source. The result feeds adminMuted, which is set when the
  // microphone is not allowed.
  if (!perms.canPublish) return false;
  return perms.canPublishSources.isEmpty() ||
         perms.canPublishSources.contains(TrackSource::microphone);
}

// The API host with its port, as the avatar filter compares it.
bool onApiHost(const QUrl& url) {
  // The API URL is read once, on the first call.
  static const QUrl api(AppConfig::apiUrl());
  const auto port = [](const QUrl& u) {
    return u.port(u.scheme() == QLatin1String("https") ? 443 : 80);
  };
  return url.host().compare(api.host(), Qt::CaseInsensitive) == 0 && port(url) == port(api);
}

// A null visualizer does nothing. Dispose runs even if stop throws, and errors from both steps are
// dropped.
QCoro::Task<void> stopAndDispose(std::shared_ptr<livekit::AudioVisualizer> visualizer) {
  if (!visualizer) co_return;
  try {
    co_await visualizer->stop();
  } catch (...) {
  }
  try {
    co_await visualizer->dispose();
  } catch (...) {
  }
}

}  // namespace

// ---- one member ---------------------------------------------------------------------------------

std::optional<QString> VoiceRoomController::_safeAvatarUrl(const QString& text) {
  // Returns the text unchanged when accepted. It accepts a root-relative path, or an http(s) URL
  // on the API host without user info. The path must contain kAvatarPath, have no "//", no "." or
  // ".." segment, and end in a plain file name. Example: "/api/v1/media/avatars/a1.png" passes;
  // "/api/v1/media/avatars/../x.png" and the same path on another host fail.
  static const QRegularExpression fileName(QStringLiteral("^[A-Za-z0-9._-]+$"));
  const bool relative = text.startsWith(QLatin1Char('/'));
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  QString path;
  if (relative) {
    // "//host/..." would name another host.
    if (text.startsWith(QLatin1String("//")) || !url.scheme().isEmpty() || !url.host().isEmpty())
      return std::nullopt;
    path = url.path(QUrl::FullyEncoded);
  } else {
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    if (!onApiHost(url) || !url.userInfo().isEmpty()) return std::nullopt;
    path = url.path(QUrl::FullyEncoded);
  }
  if (!path.contains(kAvatarPath) || path.contains(QLatin1String("//"))) return std::nullopt;
  // Segments are checked after percent-decoding, so "%2e%2e" is caught as "..".
  const QStringList segments = QUrl::fromPercentEncoding(path.toUtf8()).split(QLatin1Char('/'));
  for (const QString& segment : segments) {
    if (segment == QLatin1String(".") || segment == QLatin1String("..")) return std::nullopt;
  }
  // The last segment is taken from the encoded path, and "%" is not in the allowed set, so an
  // encoded file name is rejected.
  const QString last = path.section(QLatin1Char('/'), -1);
  if (!fileName.match(last).hasMatch()) return std::nullopt;
  return text;
}

ParticipantView VoiceRoomController::_participant(const livekit::Participant& m,
                                                  bool isLocal) const {
  ParticipantView view;
  view.identity = m.identity();
  view.isLocal = isLocal;

  std::optional<QString> metadataName;
  const QString metadata = m.metadata();
  if (!metadata.isEmpty()) {
    // Metadata that does not parse to an object leaves the avatar, role and metadata name unset.
    const Json decoded = boundedjson::parse<Json>(metadata.toStdString());
    if (decoded.is_object()) {
      if (const auto it = decoded.find("avatar_url"); it != decoded.end() && it->is_string())
        view.avatarUrl = _safeAvatarUrl(QString::fromStdString(it->get<std::string>()));
      const auto nickname = decoded.find("nickname");
      // A nickname key that is present and not null wins even when it is blank. Then trimmedText
      // gives nothing and "name" is not consulted: {"nickname":"", "name":"Ann"} yields no
      // metadata name.
      const bool hasNickname = nickname != decoded.end() && !nickname->is_null();
      metadataName = trimmedText(decoded, hasNickname ? "nickname" : "name");
      view.role = trimmedText(decoded, "community_role");
    }
  }
  // The local member without a metadata role falls back to the channel's community role.
  if (isLocal && !view.role && state().channel) view.role = state().channel->communityRole;

  const QString name = m.name().trimmed();
  // The participant's own name wins unless it is empty or equal to the identity. Then the metadata
  // name is used; failing that, an empty name becomes a fixed prefix plus the identity, and a name
  // equal to the identity is kept.
  if (name.isEmpty() || name == view.identity) {
    if (metadataName) {
      view.name = *metadataName;
    } else if (name.isEmpty()) {
      view.name = QStringLiteral("用户") + view.identity;
    } else {
      view.name = name;
    }
  } else {
    view.name = name;
  }

  const double serverLevel = std::clamp(m.audioLevel(), 0.0, 1.0);
  // The local level comes from the speaking meter once the meter reads above kMeasured, else from
  // the server's level clamped to 0..1.
  const double level = isLocal && meterLevel_ > kMeasured ? meterLevel_ : serverLevel;
  view.muted = m.isMuted();
  bool speaking = activeSpeakers_.contains(view.identity) || m.isSpeaking();
  // For the local member, speaking is decided by level alone, and any muted member never speaks.
  if (isLocal) speaking = level >= kSpeaking;
  if (view.muted) speaking = false;
  view.speaking = speaking;
  // Example: a remote speaker at 0.05 is shown at 0.42 and one at 0.6 at 0.6; a local member at
  // 0.1 is not speaking and is shown at 0.
  view.audioLevel = !speaking ? 0.0 : level < kSpeaking ? kSpeakerFloor : level;
  // The local member is always at full volume. Remote members default to 1.0 when the state holds
  // no volume for them.
  view.volume = isLocal ? 1.0 : state().participantVolumes.value(view.identity, 1.0);
  view.screenSharing = hasUnmutedScreenShare(m);
  return view;
}

QList<ParticipantView> VoiceRoomController::_participantViews(const livekit::Room& room) const {
  QList<ParticipantView> views;
  const auto remotes = room.remoteParticipants();
  views.reserve(remotes.size() + 1);
  // The local member comes first when present; only the remote members after it are sorted by
  // name.
  if (const auto local = room.localParticipant()) views.append(_participant(*local, true));
  const qsizetype first = views.size();
  for (const auto& remote : remotes) views.append(_participant(*remote, false));
  // Code-unit order, case-sensitive.
  std::stable_sort(
      views.begin() + first, views.end(),
      [](const ParticipantView& a, const ParticipantView& b) { return a.name < b.name; });
  return views;
}

double VoiceRoomController::_localLevel() const {
  return meterLevel_;
}

// ---- room sync and the speaking refresh ---------------------------------------------------------

void VoiceRoomController::_syncRoom() {
  // Writes the full snapshot. The local level is 0 while the microphone is muted, and a sidetone
  // sync is started after each write.
  if (!room_) return;
  const auto local = room_->localParticipant();
  const bool microphone = local && !local->isMuted();
  _write({.participants = _participantViews(*room_),
          .microphoneEnabled = microphone,
          .screenSharing = local && hasUnmutedScreenShare(*local),
          .adminMuted = local && !mayPublishMicrophone(*local),
          .localAudioLevel = microphone ? _localLevel() : 0.0});
  detached(_syncSidetone(), "sidetone sync");
}

void VoiceRoomController::_startSpeakingPoll() {
  // Assigning a new timer deletes any previous one, which also drops its connection.
  speakingPollTimer_ = std::make_unique<QTimer>();
  speakingPollTimer_->setInterval(150);
  QObject::connect(speakingPollTimer_.get(), &QTimer::timeout,
                   [this] { guarded([&] { _syncRoomSpeakingOnly(); }, "speaking refresh"); });
  speakingPollTimer_->start();
}

// Views are compared by index, so the same member order from _participantViews is relied on; a
// reordering counts as a change through the identity mismatch.
bool VoiceRoomController::_speakingChanged(const VoiceRoomState& s,
                                           const QList<ParticipantView>& views,
                                           bool microphoneEnabled, double localLevel) {
  if (std::abs(localLevel - s.localAudioLevel) > kOwnLevelStep ||
      microphoneEnabled != s.microphoneEnabled || views.size() != s.participants.size())
    return true;
  for (qsizetype i = 0; i < views.size(); ++i) {
    const ParticipantView& now = views[i];
    const ParticipantView& shown = s.participants[i];
    if (now.identity != shown.identity || now.speaking != shown.speaking ||
        now.muted != shown.muted || std::abs(now.audioLevel - shown.audioLevel) > kMemberLevelStep)
      return true;
  }
  return false;
}

// A lighter refresh than _syncRoom: only participants, the microphone flag and the local level are
// written, and only when _speakingChanged reports a change.
void VoiceRoomController::_syncRoomSpeakingOnly() {
  if (!room_) return;
  const auto local = room_->localParticipant();
  const bool microphone = local && !local->isMuted();
  const double level = microphone ? _localLevel() : 0.0;
  QList<ParticipantView> views = _participantViews(*room_);

  if (!_speakingChanged(state(), views, microphone, level)) return;
  _write({.participants = std::move(views),
          .microphoneEnabled = microphone,
          .localAudioLevel = level});
  // The meter is started when the microphone is on and neither a meter nor a microphone test runs.
  if (microphone && !meterVisualizer_ && !_micTestRuns())
    detached(_ensureLocalSpeakingMeter(), "speaking meter");
}

// ---- the speaking meter -------------------------------------------------------------------------

std::optional<double> VoiceRoomController::_peakVisualizerLevel(const QList<double>& bands) {
  std::optional<double> peak;
  for (const double band : bands) {
    // NaN bands are skipped. An empty or all-NaN list gives nothing, so callers keep their last
    // level.
    if (std::isnan(band)) continue;
    peak = peak ? std::max(*peak, band) : band;
  }
  if (!peak) return std::nullopt;
  // Bands are 0..1; a louder value is full level, never read on another scale.
  return std::clamp(std::clamp(*peak, 0.0, 1.0) * 3.0, 0.0, 1.0);
}

bool VoiceRoomController::_micTestRuns() const {
  // The test counts as running while it starts, while a test track is held, or while the state
  // says so.
  return micTestStarting_ || micTestTrack_ || state().microphoneTesting;
}

QCoro::Task<void> VoiceRoomController::_ensureLocalSpeakingMeter() {
  // One start at a time; a call during a start makes it look again afterwards.
  if (meterStarting_) {
    meterAgain_ = true;
    co_return;
  }
  const auto alive = lifetime();
  meterStarting_ = true;
  // A call that arrives during the await sets meterAgain_, so the loop checks again with the newer
  // state.
  do {
    meterAgain_ = false;
    co_await _ensureMeterOnce();
    if (alive.expired()) co_return;
  } while (meterAgain_);
  meterStarting_ = false;
}

QCoro::Task<void> VoiceRoomController::_ensureMeterOnce() {
  const auto alive = lifetime();
  // No meter runs during a microphone test, with the microphone off, or while not connected.
  if (_micTestRuns() || !state().microphoneEnabled ||
      state().status != VoiceConnectionStatus::connected) {
    co_await _stopLocalSpeakingMeter();
    co_return;
  }
  std::shared_ptr<livekit::LocalAudioTrack> track;
  if (room_) {
    if (const auto local = room_->localParticipant()) {
      // The first unmuted microphone track of the local member is metered.
      for (const auto& pub : local->audioTrackPublications()) {
        if (pub->source() != TrackSource::microphone) continue;
        auto candidate = std::dynamic_pointer_cast<livekit::LocalAudioTrack>(pub->track());
        if (candidate && !candidate->isMuted()) {
          track = candidate;
          break;
        }
      }
    }
  }
  if (!track) {
    co_await _stopLocalSpeakingMeter();
    co_return;
  }
  // The same track already being metered needs no restart.
  if (track == meterTrack_ && meterVisualizer_) co_return;

  co_await _stopLocalSpeakingMeter();
  if (alive.expired()) co_return;
  std::shared_ptr<livekit::AudioVisualizer> visualizer;
  bool failed = false;
  try {
    auto engine = _engine();
    // The track is recorded before the visualizer is created, so that a stop after a failure
    // clears it too.
    meterTrack_ = track;
    visualizer = engine->createAudioVisualizer(
        track, {.barCount = 7, .centeredBands = false, .smoothTransition = false});
    meterVisualizer_ = visualizer;
    meterListener_ = QObject::connect(visualizer.get(), &livekit::AudioVisualizer::bandsChanged,
                                      [this](const QList<double>& bands) {
                                        if (const auto level = _peakVisualizerLevel(bands))
                                          meterLevel_ = *level;
                                      });
    co_await visualizer->start();
  } catch (...) {
    failed = true;
  }
  if (alive.expired()) co_return;
  // After a failure the meter is stopped only if it was not replaced meanwhile.
  if (failed && meterVisualizer_ == visualizer) co_await _stopLocalSpeakingMeter();
}

QCoro::Task<void> VoiceRoomController::_stopLocalSpeakingMeter() {
  // The listener is disconnected first, so no later band update can overwrite the reset level.
  QObject::disconnect(meterListener_);
  meterListener_ = {};
  auto visualizer = std::exchange(meterVisualizer_, nullptr);
  meterTrack_.reset();
  meterLevel_ = 0.0;
  co_await stopAndDispose(std::move(visualizer));
}

// ---- the microphone test ------------------------------------------------------------------------

QCoro::Task<void> VoiceRoomController::startMicrophoneTest() {
  if (_micTestRuns()) co_return;
  const auto alive = lifetime();
  micTestStarting_ = true;
  // _releaseMicrophoneTest also increments the epoch, so a stop during any await below makes this
  // start abandon its work.
  const quint64 epoch = ++micTestEpoch_;
  std::exception_ptr failure;
  try {
    // The speaking meter is stopped before the test opens its own capture track.
    co_await _stopLocalSpeakingMeter();
    if (alive.expired()) co_return;
    auto engine = _engine();
    auto track = co_await engine->createLocalAudioTrack(_audioCaptureOptions());
    // A track that is superseded before it is held is disposed here, since nothing else owns it.
    if (alive.expired() || epoch != micTestEpoch_) {
      co_await track->dispose();
      co_return;
    }
    // Held before it starts, so that a failed start is released too.
    ownsMicTestTrack_ = true;
    micTestTrack_ = track;
    co_await track->start();
    if (alive.expired() || epoch != micTestEpoch_) co_return;
    auto visualizer = engine->createAudioVisualizer(
        track, {.barCount = 12, .centeredBands = false, .smoothTransition = true});
    micTestVisualizer_ = visualizer;
    micTestListener_ = QObject::connect(visualizer.get(), &livekit::AudioVisualizer::bandsChanged,
                                        [this](const QList<double>& b) {
                                          if (const auto level = _peakVisualizerLevel(b))
                                            _write({.microphoneTestLevel = *level});
                                        });
    co_await visualizer->start();
    if (alive.expired() || epoch != micTestEpoch_) co_return;
    micTestStarting_ = false;
    _write({.microphoneTesting = true, .microphoneTestLevel = 0.0, .clearError = true});
  } catch (...) {
    failure = std::current_exception();
  }
  // A failure is handled only while this start is still the current one.
  if (!failure || alive.expired() || epoch != micTestEpoch_) co_return;
  micTestStarting_ = false;
  qCWarning(lcVoice) << "microphone test failed:" << deviceFailureDetail(failure);
  // The stop releases any part that was set up and restarts the speaking meter; the error is
  // written after it.
  co_await stopMicrophoneTest();
  if (alive.expired()) co_return;
  _write({.error = QStringLiteral("麦克风测试启动失败：") + failureText(failure)});
}

QCoro::Task<void> VoiceRoomController::stopMicrophoneTest() {
  const auto alive = lifetime();
  // The release runs first, then the flags are cleared and the speaking meter is asked to resume.
  co_await _releaseMicrophoneTest();
  if (alive.expired()) co_return;
  _write({.microphoneTesting = false, .microphoneTestLevel = 0.0});
  detached(_ensureLocalSpeakingMeter(), "speaking meter");
}

QCoro::Task<void> VoiceRoomController::_releaseMicrophoneTest() {
  // The epoch bump cancels an in-flight start. Fields are taken out before the awaits, so a new
  // test finds them empty.
  ++micTestEpoch_;
  micTestStarting_ = false;
  QObject::disconnect(micTestListener_);
  micTestListener_ = {};
  auto visualizer = std::exchange(micTestVisualizer_, nullptr);
  auto track = std::exchange(micTestTrack_, nullptr);
  const bool owned = std::exchange(ownsMicTestTrack_, false);
  co_await stopAndDispose(std::move(visualizer));
  // The track is stopped and disposed only when the test owns it, and errors from either step are
  // ignored.
  if (track && owned) {
    try {
      co_await track->stop();
    } catch (...) {
    }
    try {
      co_await track->dispose();
    } catch (...) {
    }
  }
}

// ---- link statistics ----------------------------------------------------------------------------

std::optional<double> VoiceRoomController::_statNum(const QVariant& value) {
  // Numeric types convert directly. A string is trimmed and parsed, so " 0.05 " gives 0.05 and
  // "abc" gives nothing. A Bool or any other type gives nothing.
  switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return value.toDouble();
    case QMetaType::QString: {
      bool ok = false;
      const double parsed = value.toString().trimmed().toDouble(&ok);
      if (ok) return parsed;
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

std::optional<double> VoiceRoomController::_rttFromStats(
    const QList<livekit::RtcStatsReport>& reports) {
  // The priority order is the path in use (a selected, nominated or succeeded pair, or a transport
  // report), then remote inbound, then any other pair. The first value of each kind is kept.
  std::optional<double> selected;   // A: the path in use
  std::optional<double> otherPair;  // B
  std::optional<double> inbound;    // C: remote inbound
  const auto isTrue = [](const QVariant& v) { return v.typeId() == QMetaType::Bool && v.toBool(); };
  for (const livekit::RtcStatsReport& report : reports) {
    const QVariantMap& v = report.values;
    if (report.type == QLatin1String("candidate-pair")) {
      auto rtt = _statNum(v.value(QStringLiteral("currentRoundTripTime")));
      // roundTripTime is the fallback when currentRoundTripTime is absent or not numeric; a pair
      // with neither is skipped.
      if (!rtt) rtt = _statNum(v.value(QStringLiteral("roundTripTime")));
      if (!rtt) continue;
      const bool inUse = isTrue(v.value(QStringLiteral("selected"))) ||
                         isTrue(v.value(QStringLiteral("nominated"))) ||
                         v.value(QStringLiteral("state")).toString() == QLatin1String("succeeded");
      if (inUse) {
        if (!selected) selected = rtt;
      } else if (!otherPair) {
        otherPair = rtt;
      }
    } else if (report.type == QLatin1String("remote-inbound-rtp")) {
      if (!inbound) inbound = _statNum(v.value(QStringLiteral("roundTripTime")));
    } else if (report.type == QLatin1String("transport")) {
      // A transport fills the selected value only when it is still empty, so report order decides
      // between a transport and a selected pair.
      if (!selected) selected = _statNum(v.value(QStringLiteral("currentRoundTripTime")));
    }
  }
  // Example: a non-selected pair at 0.08, remote inbound at 0.05 and a selected pair at 0.03 give
  // 0.03; without the selected pair, 0.05.
  if (selected) return selected;
  if (inbound) return inbound;
  return otherPair;
}

void VoiceRoomController::_startRttPoll() {
  rttPollTimer_ = std::make_unique<QTimer>();
  rttPollTimer_->setInterval(1000);
  QObject::connect(rttPollTimer_.get(), &QTimer::timeout,
                   [this] { detached(_pollServerRtt(), "link statistics"); });
  rttPollTimer_->start();
  // One poll runs at once, then one every second.
  detached(_pollServerRtt(), "link statistics");
}

// The round trip is looked up in the publisher stats, then the subscriber stats, then the
// microphone sender, then the video layers, stopping at the first value found.
QCoro::Task<void> VoiceRoomController::_pollServerRtt() {
  if (!room_ || state().status != VoiceConnectionStatus::connected) co_return;
  const auto alive = lifetime();
  // The room is copied and compared after each await, so results from an earlier room are dropped.
  const auto room = room_;
  std::optional<double> rtt;
  std::optional<qint64> lost;
  std::optional<qint64> sent;
  try {
    // A failing or empty stats request counts as no value, so the lookup moves on to the next
    // source.
    const auto fromConnection = [](QCoro::Task<std::optional<QList<livekit::RtcStatsReport>>> stats)
        -> QCoro::Task<std::optional<double>> {
      try {
        const auto reports = co_await std::move(stats);
        if (!reports) co_return std::nullopt;
        co_return _rttFromStats(*reports);
      } catch (...) {
        co_return std::nullopt;
      }
    };
    rtt = co_await fromConnection(room->publisherStats());
    if (!rtt) rtt = co_await fromConnection(room->subscriberStats());
    if (alive.expired() || room_ != room) co_return;

    // The microphone stats are read even when a round trip was already found, because they carry
    // the loss counts.
    if (const auto track = _localMicTrack()) {
      try {
        const livekit::AudioSenderStats stats = co_await track->senderStats();
        lost = stats.packetsLost;
        sent = stats.packetsSent;
        if (!rtt) rtt = stats.roundTripTime;
      } catch (...) {
      }
      if (alive.expired() || room_ != room) co_return;
    }
    if (!rtt) {
      QList<std::shared_ptr<livekit::LocalVideoTrack>> videos;
      if (const auto local = room->localParticipant()) {
        for (const auto& pub : local->videoTrackPublications()) {
          if (auto v = std::dynamic_pointer_cast<livekit::LocalVideoTrack>(pub->track()))
            videos.append(v);
        }
      }
      for (const auto& video : videos) {
        try {
          const auto layers = co_await video->senderStats();
          for (const livekit::VideoSenderStats& layer : layers) {
            if (layer.roundTripTime) {
              rtt = layer.roundTripTime;
              break;
            }
          }
        } catch (...) {
        }
        if (alive.expired() || room_ != room) co_return;
        if (rtt) break;
      }
    }
  } catch (...) {
    co_return;
  }
  // Without a usable round trip, nothing is written, not even the loss.
  if (!rtt || std::isnan(*rtt)) co_return;

  // Seconds become rounded milliseconds clamped to 0..9999: 0.0456 gives 46.
  const int ms = static_cast<int>(std::clamp(std::llround(*rtt * 1000.0), 0LL, 9999LL));
  std::optional<double> loss;
  // Loss is computed over all packets, sent plus lost: 5 lost and 95 sent gives 5%.
  if (lost && sent && *sent > 0) {
    loss = std::clamp(static_cast<double>(*lost) / static_cast<double>(*sent + *lost) * 100.0, 0.0,
                      100.0);
  }
  const VoiceRoomState& s = state();
  // The write is skipped when the milliseconds match and the loss is absent or within kLossStep of
  // the shown value. A changed round trip is written even when the loss is absent.
  if (s.serverRttMs == ms && (!loss || (s.audioPacketLossPercent &&
                                        std::abs(*s.audioPacketLossPercent - *loss) < kLossStep)))
    co_return;
  _write({.serverRttMs = ms, .audioPacketLossPercent = loss});
}

}  // namespace qorvel
