/*
 * Checks the screen sharing flow of the voice room controller against a scripted HTTP server and
 * the simulated LiveKit room. Starting a share claims it on the server, publishes the capture with
 * the chosen tier's options, announces the tier on the screen_share data topic, and renews the
 * claim with a repeating lease timer. A stop, a failed publish, an unpublish by others, a room
 * switch or a leave gives the claim back and drops the timer. Viewers learn the publisher tier
 * from the sharer's announcements, and the watch mode decides whether remote share tracks are
 * enabled and which layer is requested.
 */
#include "tests/app/features/room/voice_room_fixture.h"

#include "core/auth/auth_controller.h"
#include "features/room/screen_share_quality.h"
#include "features/room/screen_share_tracks.h"

#include <QTimer>

namespace qorvel::test {
namespace {

using livekit::TrackKind;
using livekit::TrackSource;
using livekit::VideoQuality;
using testing::awaitTask;
using Watch = ScreenShareWatchMode;
using Viewer = ScreenShareViewerQuality;
using Tier = ScreenShareQuality;

// Signed in as a user who may or may not share in the original tiers.
class SignedInUser : public AuthController {
 public:
  // The permission flag is stored so that every build returns the same signed-in user.
  explicit SignedInUser(bool canOriginal) : canOriginal_(canOriginal) {}
  // Each build yields user u1, signed in, differing only in the original-tier permission.
  AuthState build() override {
    AppUser user;
    user.id = "u1";
    user.nickname = "Ann";
    user.canOriginalScreenShare = canOriginal_;
    return AuthState::signedInAs(user);
  }

 private:
  bool canOriginal_;
};

class VoiceRoomScreenShareTest : public VoiceRoomFixture {
 public:
  // Read through this when the override's factory runs, so a test must set it before anything
  // builds the auth state.
  bool canOriginal = false;
  // Replaces the auth provider with a signed-in user whose permission comes from canOriginal.
  std::vector<state::Override> extraOverrides() override {
    return {authProvider.overrideWith(
        [this] { return std::make_unique<SignedInUser>(canOriginal); })};
  }

  // Claim path for channel 7: POST takes the share and DELETE gives it back.
  static inline const QByteArray kClaim = "/api/v1/voice/channels/7/screen-share/claim";
  // Lease renewal path, posted on each tick of the lease timer.
  static inline const QByteArray kTouch = "/api/v1/voice/channels/7/screen-share/touch";

  void SetUp() override {
    VoiceRoomFixture::SetUp();
    // Default replies: the claim succeeds, and release and renewal answer empty; single tests
    // replace one route.
    server.on("POST", kClaim, ScriptedReply::json({{"data", {{"ok", true}}}}));
    server.on("DELETE", kClaim, ScriptedReply::empty());
    server.on("POST", kTouch, ScriptedReply::empty());
  }
  QList<RecordedRequest> shareRequests() const {
    // Matches any path containing /screen-share/, so claims, releases and renewals of every
    // channel are collected.
    QList<RecordedRequest> out;
    for (const RecordedRequest& r : server.requests())
      if (r.path.contains("/screen-share/")) out << r;
    return out;
  }
  QStringList shareCalls() const {
    QStringList out;
    // Verb and path as one string, for example POST /api/v1/voice/channels/7/screen-share/claim.
    for (const RecordedRequest& r : shareRequests()) out << QString(r.verb) + " " + r.path;
    return out;
  }
  int requestsTo(const QByteArray& verb, const QByteArray& path) const {
    int n = 0;
    for (const RecordedRequest& r : server.requests())
      if (r.verb == verb && r.rawPath == path) ++n;
    return n;
  }
  // Joins channel 7 and starts a share of the given tier.
  void share(Tier quality = Tier::standard, bool captureAudio = false) {
    // Starts the share in whatever room is current; this helper does not join, so the test must
    // join first.
    awaitTask(voice().setScreenShare(
        {.captureAudio = captureAudio, .desktopSourceId = "screen:0", .quality = quality}));
    // Ends the calling test if the share did not start, and prints the error that was shown.
    ASSERT_TRUE(st().screenSharing) << st().error.value_or("").toStdString();
  }
  // A remote member who shares (video and sound), subscribed.
  std::shared_ptr<livekit::SimulatedRemoteParticipant> sharer(const QString& identity = "bob") {
    auto p = room()->addRemoteParticipant({.identity = identity, .name = identity});
    // Video and share sound both, so the watch tests have two publications to enable.
    p->publishTrack(TrackKind::video, TrackSource::screenShare);
    p->publishTrack(TrackKind::audio, TrackSource::screenShareAudio);
    drain();
    return p;
  }
  void announce(const QString& from, const QByteArray& payload) {
    // Delivers payload on the screen_share topic from the given sender identity; an empty sender
    // stands for a message from the server.
    room()->injectData(payload, "screen_share", from);
    drain();
  }
  QList<Json> sentAnnouncements() {
    QList<Json> out;
    for (const auto& d : local()->sentData()) {
      // Every packet sent must be reliable, on the screen_share topic, and addressed to all
      // members.
      EXPECT_EQ(d.options.topic, "screen_share");
      EXPECT_TRUE(d.options.reliable);
      EXPECT_TRUE(d.options.destinationIdentities.isEmpty());
      out << Json::parse(d.payload.toStdString());
    }
    return out;
  }
};

// ---- tiers and viewer layers --------------------------------------------------------------------

TEST(ScreenShareQualityTest, TiersCarryTheirParametersAndTexts) {
  struct Row {
    Tier tier;
    const char* name;
    const char* label;
    const char* detail;
    int width, height, fps, bitrate;
    livekit::DegradationPreference degradation;
    const char* topDetail;
  };
  using D = livekit::DegradationPreference;
  // Each tier's name, labels, capture size, frame rate, bitrate and degradation preference; the
  // two original tiers share 4K at 60 FPS and differ only in bitrate.
  const Row rows[] = {
      {Tier::smooth, "smooth", "流畅", "720p · 15 FPS", 1280, 720, 15, 1'500'000,
       D::maintainResolution, "720p · 15fps · 1.5Mbps"},
      {Tier::standard, "standard", "标准", "720p · 30 FPS", 1280, 720, 30, 3'000'000,
       D::maintainResolution, "720p · 30fps · 3.0Mbps"},
      {Tier::high, "high", "高清", "1080p · 30 FPS", 1920, 1080, 30, 5'000'000,
       D::maintainResolution, "1080p · 30fps · 5.0Mbps"},
      {Tier::highFps, "highFps", "高帧率", "1080p · 60 FPS", 1920, 1080, 60, 6'000'000,
       D::maintainFramerate, "1080p · 60fps · 6.0Mbps"},
      {Tier::original10k, "original10k", "原画 10M", "原画 · 60 FPS · 10 Mbps", 3840, 2160, 60,
       10'000'000, D::maintainFramerate, "4K · 60fps · 10Mbps"},
      {Tier::original20k, "original20k", "原画 20M", "原画 · 60 FPS · 20 Mbps", 3840, 2160, 60,
       20'000'000, D::maintainFramerate, "4K · 60fps · 20Mbps"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(ScreenShareQualityX::name(r.tier), r.name);
    // Every name round-trips through fromName.
    EXPECT_EQ(ScreenShareQualityX::fromName(QString::fromLatin1(r.name)), r.tier);
    EXPECT_EQ(ScreenShareQualityX::label(r.tier), QString::fromUtf8(r.label));
    EXPECT_EQ(ScreenShareQualityX::detail(r.tier), QString::fromUtf8(r.detail));
    const ScreenShareTier t = ScreenShareQualityX::tier(r.tier);
    EXPECT_EQ(t.width, r.width);
    EXPECT_EQ(t.height, r.height);
    EXPECT_EQ(t.frameRate, r.fps);
    EXPECT_EQ(t.maxBitrate, r.bitrate);
    EXPECT_EQ(ScreenShareQualityX::degradationPreference(r.tier), r.degradation);
    EXPECT_EQ(ScreenShareViewerQualityX::_publisherTopDetail(r.tier), QString::fromUtf8(r.topDetail));
  }
  // Without a known publisher tier, the top detail is that of the high tier.
  EXPECT_EQ(ScreenShareViewerQualityX::_publisherTopDetail(std::nullopt), "1080p · 30fps · 5.0Mbps");
}

TEST(ScreenShareQualityTest, UnknownNamesReadAsStandardAndOriginalTiersNeedPermission) {
  // fromName needs exact case and spelling; any other text, even with a leading space, reads as
  // standard.
  for (const char* name : {"", "Standard", "HIGH", "original", "ultra", " high"})
    EXPECT_EQ(ScreenShareQualityX::fromName(QString::fromLatin1(name)), Tier::standard) << name;
  // The original tiers are offered only with the permission, and they come last.
  EXPECT_EQ(ScreenShareQualityX::available(false),
            (QList<Tier>{Tier::smooth, Tier::standard, Tier::high, Tier::highFps}));
  EXPECT_EQ(ScreenShareQualityX::available(true),
            (QList<Tier>{Tier::smooth, Tier::standard, Tier::high, Tier::highFps,
                         Tier::original10k, Tier::original20k}));
  // Two simulcast layers at 30 FPS: 720p at 1.5 Mbps and 1080p at 3.5 Mbps; viewers map to these
  // and to the publisher's tier, as the layer rows below show.
  const auto layers = ScreenShareQualityX::simulcastLayers();
  ASSERT_EQ(layers.size(), 2);
  EXPECT_EQ(layers[0], (livekit::VideoParameters{1280, 720, livekit::VideoEncoding{1'500'000, 30}}));
  EXPECT_EQ(layers[1], (livekit::VideoParameters{1920, 1080, livekit::VideoEncoding{3'500'000, 30}}));
}

TEST(ScreenShareQualityTest, ViewerLayersFollowThePublishersTier) {
  using X = ScreenShareViewerQualityX;
  // The original viewer choice is offered only under an original publisher tier.
  const QList<Viewer> four{Viewer::automatic, Viewer::smooth, Viewer::clear, Viewer::high};
  EXPECT_EQ(X::availableFor(std::nullopt), four);
  EXPECT_EQ(X::availableFor(Tier::highFps), four);
  EXPECT_EQ(X::availableFor(Tier::original20k), four + QList<Viewer>{Viewer::original});

  struct Row {
    Viewer viewer;
    std::optional<Tier> publisher;
    std::optional<VideoQuality> layer;
    const char* detail;
  };
  // Smooth asks for the low layer and clear for medium. High asks for medium under an original
  // tier, whose high layer is the original stream, and for high otherwise. Automatic requests no
  // layer.
  const Row rows[] = {
      {Viewer::automatic, Tier::high, std::nullopt, "按网络自适应"},
      {Viewer::smooth, Tier::original20k, VideoQuality::low, "720p · 30fps · 1.5Mbps"},
      {Viewer::clear, std::nullopt, VideoQuality::medium, "1080p · 30fps · 3.5Mbps"},
      {Viewer::high, Tier::original20k, VideoQuality::medium, "1080p · 30fps · 3.5Mbps"},
      {Viewer::high, Tier::highFps, VideoQuality::high, "1080p · 60fps · 6.0Mbps"},
      {Viewer::high, std::nullopt, VideoQuality::high, "1080p · 30fps · 5.0Mbps"},
      {Viewer::original, Tier::original10k, VideoQuality::high, "4K · 60fps · 10Mbps"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(X::shortLabel(r.viewer).toStdString());
    EXPECT_EQ(X::liveKitQualityFor(r.viewer, r.publisher), r.layer);
    EXPECT_EQ(X::detailFor(r.viewer, r.publisher), QString::fromUtf8(r.detail));
  }
  // The menu label is the short label, two spaces, then the detail.
  EXPECT_EQ(X::menuLabel(Viewer::high, Tier::highFps), "高清  1080p · 60fps · 6.0Mbps");
  EXPECT_EQ(X::menuLabel(Viewer::automatic, std::nullopt), "自动  按网络自适应");
  QStringList labels;
  for (Viewer v : X::availableFor(Tier::original10k)) labels << X::shortLabel(v);
  EXPECT_EQ(labels, (QStringList{"自动", "流畅", "清晰", "高清", "原画"}));
}

// ---- start --------------------------------------------------------------------------------------

TEST_F(VoiceRoomScreenShareTest, StartClaimsPublishesWithTheTiersOptionsAndAnnouncesIt) {
  join("7");
  // Scripts the host channel so that the sidetone stop sent at share start gets a reply.
  host.script("zandrel/sidetone", "stop", channels::MethodReply::success(true));
  share(Tier::highFps, true);

  const auto requests = shareRequests();
  // Exactly one share request was made: the claim, carrying the tier name and no force.
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].verb, "POST");
  EXPECT_EQ(requests[0].rawPath, kClaim);
  EXPECT_EQ(requests[0].json(), Json::parse(R"({"quality":"highFps","force":false})"));

  const auto calls = local()->screenShareCalls();
  ASSERT_EQ(calls.size(), 1);
  EXPECT_TRUE(calls[0].enabled);
  ASSERT_TRUE(calls[0].options.has_value());
  const livekit::ScreenShareCaptureOptions& capture = *calls[0].options;
  // The capture follows the highFps tier: 1080p, 6 Mbps and 60 FPS, with screen audio as asked.
  EXPECT_EQ(capture.params,
            (livekit::VideoParameters{1920, 1080, livekit::VideoEncoding{6'000'000, 60}}));
  EXPECT_EQ(capture.sourceId, "screen:0");
  EXPECT_EQ(capture.maxFrameRate, 60);
  EXPECT_TRUE(capture.captureScreenAudio);
  const livekit::VideoPublishOptions& publish = calls[0].publishOptions;
  // The publish options carry the same encoding plus the simulcast layers, while the codec set at
  // connect is kept.
  EXPECT_EQ(publish.screenShareEncoding, (livekit::VideoEncoding{6'000'000, 60}));
  EXPECT_TRUE(publish.simulcast);
  EXPECT_EQ(publish.screenShareSimulcastLayers, ScreenShareQualityX::simulcastLayers());
  EXPECT_EQ(publish.degradationPreference, livekit::DegradationPreference::maintainFramerate);
  EXPECT_EQ(publish.videoCodec, "vp8");  // the rest as connect set it

  EXPECT_EQ(st().publisherScreenShareQuality, Tier::highFps);
  EXPECT_TRUE(st().participants.first().screenSharing);
  EXPECT_FALSE(st().error.has_value());
  // Sharing stops the sidetone through the host channel.
  EXPECT_TRUE(hostCalls("zandrel/sidetone").last().contains("stop"));
  // The announcement may arrive after setScreenShare returns, hence the wait.
  ASSERT_TRUE(waitFor([&] { return local()->sentData().size() == 1; }));
  EXPECT_EQ(local()->sentData()[0].payload,
            R"({"type":"screen_share_quality","quality":"highFps"})");
}

TEST_F(VoiceRoomScreenShareTest, RefusalsComeBeforeAnyRequest) {
  join("7");
  // Original tiers need the permission.
  awaitTask(voice().setScreenShare({.desktopSourceId = "screen:0", .quality = Tier::original10k}));
  EXPECT_EQ(st().error, "原画共享需要管理员开通权限");
  // Somebody else shares already.
  auto bob = sharer();
  awaitTask(voice().setScreenShare({.desktopSourceId = "screen:0"}));
  EXPECT_EQ(st().error, "当前已有成员在共享屏幕");
  // Neither refusal reached the server or the engine.
  EXPECT_TRUE(shareRequests().isEmpty());
  EXPECT_TRUE(local()->screenShareCalls().isEmpty());
  EXPECT_FALSE(st().screenSharing);

  // A muted share track does not count.
  bob->setTrackMuted(bob->publication(TrackSource::screenShare), true);
  // With bob's share muted, the share goes ahead with a single claim.
  share();
  EXPECT_EQ(shareCalls(), QStringList{"POST " + QString(kClaim)});
}

TEST_F(VoiceRoomScreenShareTest, OriginalTiersStartForAUserWithThePermission) {
  // Set before join, so the auth state built for the session carries the permission.
  canOriginal = true;
  join("7");
  share(Tier::original20k);
  EXPECT_EQ(server.requests().last().json()["quality"], "original20k");
  EXPECT_EQ(local()->screenShareCalls()[0].options->params.width, 3840);
}

TEST_F(VoiceRoomScreenShareTest, WithoutARoomNothingHappens) {
  // With no room joined, the call returns with no error and no request.
  awaitTask(voice().setScreenShare({.desktopSourceId = "screen:0"}));
  EXPECT_FALSE(st().error.has_value());
  EXPECT_TRUE(shareRequests().isEmpty());
}

TEST_F(VoiceRoomScreenShareTest, ARefusedClaimPublishesNothing) {
  join("7");
  // A 409 refusal: the server's message ends up in the error text.
  server.on("POST", kClaim, ScriptedReply::json(409, {{"message", "已有成员正在共享"}}));
  awaitTask(voice().setScreenShare({.desktopSourceId = "screen:0"}));
  EXPECT_EQ(st().error, "屏幕共享失败：已有成员正在共享");
  EXPECT_TRUE(local()->screenShareCalls().isEmpty());
  // A refused claim is not released, since it was never held.
  EXPECT_EQ(shareCalls(), QStringList{"POST " + QString(kClaim)});  // nothing released
  EXPECT_EQ(voice()._screenShareLeaseTimer(), nullptr);
}

TEST_F(VoiceRoomScreenShareTest, AFailedPublishReleasesTheClaim) {
  join("7");
  // The claim succeeds but the engine fails the capture, so the claim has to be given back.
  engine->control().failNext("setScreenShareEnabled", "capture failed");
  awaitTask(voice().setScreenShare({.desktopSourceId = "screen:0"}));
  EXPECT_EQ(st().error, "屏幕共享失败：未能开始共享");
  // Claim, then release, in that order.
  EXPECT_EQ(shareCalls(), (QStringList{"POST " + QString(kClaim), "DELETE " + QString(kClaim)}));
  EXPECT_FALSE(st().screenSharing);
  EXPECT_FALSE(st().publisherScreenShareQuality.has_value());
  EXPECT_EQ(voice()._screenShareLeaseTimer(), nullptr);
  // Nothing was announced for a share that never started.
  EXPECT_TRUE(local()->sentData().isEmpty());
}

// The server's failures keep the server's or the transport's text; a capture the engine refuses
// is no network trouble and says the share did not start.
TEST_F(VoiceRoomScreenShareTest, AFailedStartSaysWhereItFailed) {
  struct Row {
    const char* name;
    std::function<void()> arrange;
    const char* error;
  };
  // The rows run in order on one room; the last resets the claim reply to success so that only the
  // engine fails.
  const Row rows[] = {
      {"claim unanswered", [&] { server.on("POST", kClaim, ScriptedReply::dropped()); },
       "屏幕共享失败：请求失败"},
      {"claim server error",
       [&] { server.on("POST", kClaim, ScriptedReply::json(500, {{"message", "Server Error"}})); },
       "屏幕共享失败：服务器暂时繁忙，请稍后重试"},
      {"engine refuses the capture",
       [&] {
         server.on("POST", kClaim, ScriptedReply::json({{"data", {{"ok", true}}}}));
         engine->control().failNext("setScreenShareEnabled", "no such source");
       },
       "屏幕共享失败：未能开始共享"},
  };
  // The room is joined once; each row changes only the route or the engine failure it needs.
  join("7");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.arrange();
    awaitTask(voice().setScreenShare({.desktopSourceId = "screen:9"}));
    EXPECT_EQ(st().error, row.error);
    EXPECT_FALSE(st().screenSharing);
  }
}

// ---- lease --------------------------------------------------------------------------------------

TEST_F(VoiceRoomScreenShareTest, TheLeaseIsRenewedEveryThirtySecondsWhileSharing) {
  join("7");
  share();
  QTimer* lease = voice()._screenShareLeaseTimer();
  ASSERT_NE(lease, nullptr);
  // The lease timer repeats every 30 s while the share runs.
  EXPECT_TRUE(lease->isActive());
  EXPECT_FALSE(lease->isSingleShot());
  EXPECT_EQ(lease->interval(), 30'000);
  // No renewal is sent at share start; the first one waits for a tick.
  EXPECT_EQ(requestsTo("POST", kTouch), 0);  // not at once
  // 95 seconds: three ticks. A failing renewal does not stop the next one.
  server.on("POST", kTouch, ScriptedReply::json(500, {{"message", "boom"}}));
  // Fires the timeout signal three times directly instead of waiting for the timer.
  for (int i = 0; i < 3; ++i) QMetaObject::invokeMethod(lease, "timeout");
  EXPECT_TRUE(waitFor([&] { return requestsTo("POST", kTouch) == 3; }));
  // Failed renewals leave the same timer running.
  EXPECT_EQ(voice()._screenShareLeaseTimer(), lease);
  EXPECT_TRUE(lease->isActive());
}

// ---- stop ---------------------------------------------------------------------------------------

TEST_F(VoiceRoomScreenShareTest, StopUnpublishesReleasesAndAnnouncesTheEnd) {
  join("7");
  share(Tier::high);
  // Watching in picture-in-picture before stopping, to check that the stop resets the watch mode
  // to idle.
  awaitTask(voice().setScreenShareWatchMode(Watch::pip));
  // Called with no options, setScreenShare stops the share.
  awaitTask(voice().setScreenShare());
  EXPECT_FALSE(st().screenSharing);
  EXPECT_EQ(st().screenShareWatchMode, Watch::idle);
  EXPECT_FALSE(st().publisherScreenShareQuality.has_value());
  EXPECT_EQ(voice()._screenShareLeaseTimer(), nullptr);
  EXPECT_TRUE(shareCalls().contains("DELETE " + QString(kClaim)));
  ASSERT_TRUE(waitFor([&] { return local()->sentData().size() == 2; }));
  // The second packet announces the end with a null quality.
  EXPECT_EQ(local()->sentData()[1].payload, R"({"type":"screen_share_quality","quality":null})");
  // A member joining now learns nothing.
  room()->addRemoteParticipant({.identity = "carol"});
  drain();
  EXPECT_EQ(local()->sentData().size(), 2);
}

TEST_F(VoiceRoomScreenShareTest, AFailedStopKeepsTheShareItsClaimAndLease) {
  join("7");
  share();
  // The engine fails the unpublish, so the share, the lease and the claim stay as they were.
  engine->control().failNext("setScreenShareEnabled");
  awaitTask(voice().setScreenShare());
  EXPECT_EQ(st().error, "屏幕共享失败：未能停止共享");
  EXPECT_TRUE(st().screenSharing);
  EXPECT_NE(voice()._screenShareLeaseTimer(), nullptr);
  EXPECT_FALSE(shareCalls().contains("DELETE " + QString(kClaim)));
}

TEST_F(VoiceRoomScreenShareTest, ADeferredMicrophoneRestartRunsAfterTheShare) {
  join("7");
  share();
  const int before = local()->microphoneTrack()->restartCount();
  // Changing audio processing would restart the microphone, but the restart is put off while
  // sharing.
  awaitTask(voice().setAudioProcessing(NoiseSuppressionMode::off, false, false));
  EXPECT_EQ(local()->microphoneTrack()->restartCount(), before);  // deferred while sharing
  awaitTask(voice().setScreenShare());
  // The stop runs the deferred restart exactly once.
  EXPECT_EQ(local()->microphoneTrack()->restartCount(), before + 1);
}

TEST_F(VoiceRoomScreenShareTest, AnUnpublishByOthersStopsTheLeaseAndReleasesTheClaim) {
  join("7");
  share();
  // The local share is unpublished without going through setScreenShare.
  local()->unpublishScreenShare();  // a moderator's stop
  drain();
  EXPECT_EQ(voice()._screenShareLeaseTimer(), nullptr);
  // The release is made without any call from the test, so the test waits for it.
  EXPECT_TRUE(waitFor([&] { return shareCalls().contains("DELETE " + QString(kClaim)); }));
  EXPECT_FALSE(st().screenSharing);
  // No longer announced to newcomers.
  const int sent = int(local()->sentData().size());
  room()->addRemoteParticipant({.identity = "carol"});
  drain();
  EXPECT_EQ(local()->sentData().size(), sent);
}

TEST_F(VoiceRoomScreenShareTest, SwitchingRoomsOrLeavingGivesTheClaimBack) {
  join("7");
  share();
  // Joining channel 8 gives back the claim of channel 7.
  join("8");
  EXPECT_TRUE(waitFor([&] { return shareCalls().contains("DELETE " + QString(kClaim)); }));
  EXPECT_EQ(voice()._screenShareLeaseTimer(), nullptr);
  EXPECT_FALSE(st().screenSharing);

  // Clears the recorded requests and scripts channel 8's claim routes, which SetUp did not add.
  server.clearRequests();
  server.on("POST", "/api/v1/voice/channels/8/screen-share/claim", ScriptedReply::empty());
  server.on("DELETE", "/api/v1/voice/channels/8/screen-share/claim", ScriptedReply::empty());
  share();
  // Leaving gives back the channel 8 claim.
  awaitTask(voice().leave());
  EXPECT_TRUE(shareCalls().contains("DELETE /api/v1/voice/channels/8/screen-share/claim"));
  EXPECT_EQ(voice()._screenShareLeaseTimer(), nullptr);
}

TEST_F(VoiceRoomScreenShareTest, NewcomersLearnTheRunningTier) {
  join("7");
  share(Tier::smooth);
  ASSERT_TRUE(waitFor([&] { return local()->sentData().size() == 1; }));
  // Carol's arrival triggers a second announcement of the running tier, sent to everyone.
  room()->addRemoteParticipant({.identity = "carol"});
  ASSERT_TRUE(waitFor([&] { return local()->sentData().size() == 2; }));
  EXPECT_EQ(sentAnnouncements()[1], Json::parse(R"({"type":"screen_share_quality","quality":"smooth"})"));
}

// ---- receiving ----------------------------------------------------------------------------------

TEST_F(VoiceRoomScreenShareTest, TheSharersAnnouncementSetsThePublisherTier) {
  join("7");
  sharer("bob");
  room()->addRemoteParticipant({.identity = "carol"});
  drain();
  // Not from the sharer: dropped unread.
  announce("carol", R"({"type":"screen_share_quality","quality":"original20k"})");
  EXPECT_FALSE(st().publisherScreenShareQuality.has_value());
  // From the server (no sender): dropped.
  announce("", R"({"type":"screen_share_quality","quality":"original20k"})");
  EXPECT_FALSE(st().publisherScreenShareQuality.has_value());

  struct Row {
    QByteArray payload;
    std::optional<Tier> expected;
  };
  // The rows run in order, and an ignored row keeps the previous result. Another type, text that
  // is not JSON, an array, or a quality that is not valid UTF-8 keep the tier. An unknown name
  // reads as standard. Null, empty, a number or a missing quality clear it.
  const Row rows[] = {
      {R"({"type":"screen_share_quality","quality":"original20k"})", Tier::original20k},
      {R"({"type":"other","quality":"smooth"})", Tier::original20k},  // ignored
      {"not json", Tier::original20k},
      {"[1,2]", Tier::original20k},
      {"{\"type\":\"screen_share_quality\",\"quality\":\"\xff\"}", Tier::original20k},
      {R"({"type":"screen_share_quality","quality":"Ultra"})", Tier::standard},
      {R"({"type":"screen_share_quality","quality":"highFps"})", Tier::highFps},
      {R"({"type":"screen_share_quality","quality":null})", std::nullopt},
      {R"({"type":"screen_share_quality","quality":"high"})", Tier::high},
      {R"({"type":"screen_share_quality","quality":""})", std::nullopt},
      {R"({"type":"screen_share_quality","quality":"high"})", Tier::high},
      {R"({"type":"screen_share_quality","quality":5})", std::nullopt},
      {R"({"type":"screen_share_quality"})", std::nullopt},
  };
  for (const Row& r : rows) {
    announce("bob", r.payload);
    EXPECT_EQ(st().publisherScreenShareQuality, r.expected) << r.payload.toStdString();
  }
  // Another topic is not ours.
  announce("bob", R"({"type":"screen_share_quality","quality":"high"})");
  // The same payload on another topic is ignored.
  room()->injectData(R"({"type":"screen_share_quality","quality":"smooth"})", "chat", "bob");
  drain();
  EXPECT_EQ(st().publisherScreenShareQuality, Tier::high);
}

TEST_F(VoiceRoomScreenShareTest, AnEchoOfOurOwnAnnouncementChangesNothing) {
  join("7");
  share(Tier::high);
  // A packet that names the local identity as its sender is our own echo, even with a share.
  auto twin = room()->addRemoteParticipant({.identity = local()->identity()});
  twin->publishTrack(TrackKind::video, TrackSource::screenShare);
  drain();
  announce(local()->identity(), R"({"type":"screen_share_quality","quality":"smooth"})");
  EXPECT_EQ(st().publisherScreenShareQuality, Tier::high);
}

TEST_F(VoiceRoomScreenShareTest, AViewerOnOriginalMovesToHighWhenThePublisherDrops) {
  join("7");
  sharer("bob");
  // The publisher announces original10k, so the original viewer choice is available.
  announce("bob", R"({"type":"screen_share_quality","quality":"original10k"})");
  awaitTask(voice().setScreenShareViewerQuality(Viewer::original));
  EXPECT_EQ(st().screenShareViewerQuality, Viewer::original);
  // When the publisher drops to a tier that is not original, the original choice falls back to
  // high.
  announce("bob", R"({"type":"screen_share_quality","quality":"highFps"})");
  EXPECT_TRUE(waitFor([&] { return st().screenShareViewerQuality == Viewer::high; }));
  // Asking for original under a non-original publisher gives high.
  awaitTask(voice().setScreenShareViewerQuality(Viewer::smooth));
  // Asking for original while the publisher is not on an original tier gives high.
  awaitTask(voice().setScreenShareViewerQuality(Viewer::original));
  EXPECT_EQ(st().screenShareViewerQuality, Viewer::high);
}

// ---- watching -----------------------------------------------------------------------------------

TEST_F(VoiceRoomScreenShareTest, RemoteSharesAreReceivedOnlyWhileWatching) {
  join("7");
  auto bob = sharer("bob");
  auto video = bob->publication(TrackSource::screenShare);
  auto audio = bob->publication(TrackSource::screenShareAudio);
  // Not watching yet, so both share publications stay disabled.
  ASSERT_TRUE(waitFor([&] { return !video->isEnabled() && !audio->isEnabled(); }));

  awaitTask(voice().setScreenShareVolume(0.5));
  awaitTask(voice().setOutputVolume(0.8));
  // Entering picture-in-picture enables both publications.
  awaitTask(voice().setScreenShareWatchMode(Watch::pip));
  EXPECT_TRUE(video->isEnabled());
  EXPECT_TRUE(audio->isEnabled());
  // Automatic requests no layer, so the publication keeps its default of high.
  EXPECT_EQ(video->videoQuality(), VideoQuality::high);  // auto requests nothing
  auto sound = std::dynamic_pointer_cast<livekit::SimulatedRemoteAudioTrack>(audio->track());
  ASSERT_TRUE(sound);
  // Share volume times output volume: 0.5 × 0.8 = 0.4.
  EXPECT_DOUBLE_EQ(sound->volume(), 0.4);

  awaitTask(voice().setScreenShareMuted(true));
  // Muting sets the track to 0 and does not lose the 0.4.
  EXPECT_DOUBLE_EQ(sound->volume(), 0.0);
  awaitTask(voice().toggleScreenShareMuted());
  EXPECT_FALSE(st().screenShareMuted);
  EXPECT_DOUBLE_EQ(sound->volume(), 0.4);
  // The stored preference keeps 0.5; the mute is not written into it.
  EXPECT_DOUBLE_EQ(prefs().screenShareVolume, 0.5);
  awaitTask(voice().setScreenShareVolume(3));
  // A volume of 3 is clamped to 1.0.
  EXPECT_DOUBLE_EQ(st().screenShareVolume, 1.0);

  awaitTask(voice().setScreenShareViewerQuality(Viewer::smooth));
  // While watching, smooth maps to the low layer.
  EXPECT_EQ(video->videoQuality(), VideoQuality::low);
  awaitTask(voice().setScreenShareWatchMode(Watch::idle));
  EXPECT_FALSE(video->isEnabled());
  EXPECT_FALSE(audio->isEnabled());
  // While idle a layer choice changes only the state.
  engine->control().clearCalls();
  // While idle, a new choice only updates the state: no layer request goes to the engine, and the
  // publication keeps low.
  awaitTask(voice().setScreenShareViewerQuality(Viewer::clear));
  EXPECT_EQ(st().screenShareViewerQuality, Viewer::clear);
  EXPECT_EQ(engine->control().callCount("setVideoQuality"), 0);
  EXPECT_EQ(video->videoQuality(), VideoQuality::low);
}

TEST_F(VoiceRoomScreenShareTest, RefreshTogglesEveryShareAndSyncsAgain) {
  join("7");
  sharer("bob");
  awaitTask(voice().setScreenShareWatchMode(Watch::theater));
  engine->control().clearCalls();
  // Refresh disables and then re-enables each share publication, video and sound, then syncs the
  // subscription again.
  awaitTask(voice().refreshScreenShareSubscription());
  const QStringList calls = engine->control().calls();
  QStringList toggles;
  for (const QString& c : calls)
    if (c == "enable" || c == "disable") toggles << c;
  // Only the first four toggles are checked: disable then enable for each of bob's two
  // publications.
  EXPECT_EQ(toggles.mid(0, 4), (QStringList{"disable", "enable", "disable", "enable"}));
  auto bob = room()->simulatedRemote("bob");
  EXPECT_TRUE(bob->publication(TrackSource::screenShare)->isEnabled());
}

TEST_F(VoiceRoomScreenShareTest, TheLastShareEndingReturnsTheViewerToIdle) {
  join("7");
  auto bob = sharer("bob");
  auto carol = sharer("carol");
  announce("bob", R"({"type":"screen_share_quality","quality":"high"})");
  awaitTask(voice().setScreenShareWatchMode(Watch::theater));
  // Carol's share ends but bob still shares, so theater mode stays.
  carol->unpublishTrack(carol->publication(TrackSource::screenShare));
  drain();
  EXPECT_EQ(st().screenShareWatchMode, Watch::theater);  // bob still shares
  // The last share ends, which returns to idle and clears the publisher tier.
  bob->unpublishTrack(bob->publication(TrackSource::screenShare));
  drain();
  EXPECT_EQ(st().screenShareWatchMode, Watch::idle);
  EXPECT_FALSE(st().publisherScreenShareQuality.has_value());
}

TEST_F(VoiceRoomScreenShareTest, FindsTheLocalShareFirstThenTheFirstSubscribedRemoteOne) {
  join("7");
  // No room gives no track.
  EXPECT_EQ(findScreenShareTrack(nullptr), nullptr);
  EXPECT_EQ(findScreenShareTrack(voice().liveKitRoom().get()), nullptr);
  auto bob = room()->addRemoteParticipant({.identity = "bob"});
  // Published but not subscribed, so it is not found.
  auto unsubscribed = bob->publishTrack(TrackKind::video, TrackSource::screenShare, false, false);
  EXPECT_EQ(findScreenShareTrack(voice().liveKitRoom().get()), nullptr);
  auto carol = sharer("carol");
  // A subscribed remote share is found.
  EXPECT_EQ(findScreenShareTrack(voice().liveKitRoom().get()),
            carol->publication(TrackSource::screenShare)->track());
  carol->setTrackMuted(carol->publication(TrackSource::screenShare), true);
  bob->unpublishTrack(unsubscribed);
  share();
  const auto found = findScreenShareTrack(voice().liveKitRoom().get());
  ASSERT_NE(found, nullptr);
  // Once the local share exists, it is the one returned.
  EXPECT_TRUE(found->isLocal());
}

}  // namespace
}  // namespace qorvel::test
