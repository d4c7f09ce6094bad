/*
 * Checks how the voice room controller turns LiveKit participants, audio levels and WebRTC
 * statistics into the ParticipantView list and VoiceRoomState fields that the fixture exposes
 * through st(). Each fixture test joins a channel, changes the simulated room, engine or local
 * participant, then reads st() after the controller has synced. The controller's static helpers
 * (avatar filter, peak level, speaking-change check, round trip from stats) are tested directly on
 * plain values. The level tests find the speaking meter among the engine's visualizers by its bar
 * count of 7, while the microphone test visualizer has 12 bars.
 */
#include "tests/app/features/room/voice_room_fixture.h"

#include "base/config/app_config.h"

#include <cmath>
#include <string>

namespace qorvel::test {
namespace {

using Status = VoiceConnectionStatus;
using livekit::RtcStatsReport;
using livekit::TrackKind;
using livekit::TrackSource;
using testing::awaitTask;

using VC = VoiceRoomController;

// ---- the view of one member ---------------------------------------------------------------------

struct ViewRow {
  // Test name used by the suite's name generator, so it must stay a valid gtest name.
  const char* name;
  const char* identity;
  // The LiveKit display name; an empty or blank one falls back to a name built from the identity,
  // as the rows expect.
  const char* liveKitName;
  // Raw metadata text; it may be empty, not JSON, not an object, or nested deeper than the parser
  // accepts.
  const char* metadata;
  // Picks the path: a local row sets the local identity and metadata, and a remote row adds a
  // remote participant.
  bool local;
  const char* wantName;
  // nullopt means no role is shown; a blank role in metadata counts as none.
  std::optional<QString> wantRole;
  bool wantAvatar;
};

class ParticipantViewTest : public VoiceRoomFixture,
                            public ::testing::WithParamInterface<ViewRow> {};

TEST_P(ParticipantViewTest, NamesRolesAndAvatarsComeFromNameAndMetadata) {
  const ViewRow& row = GetParam();
  Channel channel = voiceChannel("7", "admin");
  scriptJoin("7");
  // Holding connect lets the local identity be set while the connection is still pending, so it is
  // in place by the time connect completes.
  engine->control().hold("connect");
  auto done = start(voice().connect(channel));
  // Waits until the connect call is parked at the hold, so the identity below is set during
  // connect and not after it.
  ASSERT_TRUE(waitFor([&] { return engine->control().waiting("connect") == 1; }));
  if (row.local) room()->setLocalIdentity(row.identity, row.liveKitName);
  engine->control().release("connect");
  ASSERT_TRUE(waitFor([&] { return *done; }));
  if (row.local) {
    local()->setMetadata(row.metadata);
  } else {
    room()->addRemoteParticipant(
        {.identity = row.identity, .name = row.liveKitName, .metadata = row.metadata});
  }
  // The local member always comes first in the list, so a remote row's view is at index 1.
  const ParticipantView& view = st().participants.at(row.local ? 0 : 1);
  EXPECT_EQ(view.identity, row.identity);
  EXPECT_EQ(view.name, row.wantName);
  EXPECT_EQ(view.role, row.wantRole);
  // Only presence is compared here; the avatar filter test covers which URLs are accepted.
  EXPECT_EQ(view.avatarUrl.has_value(), row.wantAvatar);
  EXPECT_EQ(view.isLocal, row.local);
}

// Metadata with an avatar in the API media path, a nickname padded with spaces and a role; the
// rows expect the nickname trimmed to Nick.
const char* const kAvatarMeta =
    R"({"avatar_url": "/api/v1/media/avatars/a1.png", "nickname": " Nick ", "community_role": "owner"})";

// Named metadata nested past the parse's depth limit: unreadable, never a crash.
std::string deepMetadata(int depth) {
  // A nickname plus an array nested depth levels deep; depth 2 ends in [[]] followed by the
  // closing brace. The text is valid JSON at every depth, so only the nesting decides the outcome.
  return R"({"nickname": "Deep", "x": )" + std::string(depth, '[') + std::string(depth, ']') + "}";
}
// 300 levels: expected to be unreadable, so the name falls back to the identity.
const std::string kDeepMeta = deepMetadata(300);
// 200,000 levels: far past the limit, and expected to give the same fallback without crashing.
const std::string kVeryDeepMeta = deepMetadata(200'000);
// 100 levels: within the limit, so the nickname Deep is read.
const std::string kShallowMeta = deepMetadata(100);

// The rows cover the order in which a name is chosen. A non-blank own name, trimmed, wins unless
// it equals the identity; next comes a non-blank nickname, then name from metadata, then the
// identity fallback. A blank nickname gives the fallback instead of trying name, and non-text
// fields count as absent. The local role comes from the channel unless metadata carries one.
INSTANTIATE_TEST_SUITE_P(
    Members, ParticipantViewTest,
    ::testing::Values(
        ViewRow{"emptyNameNoMetadata", "u1", "", "", false, "用户u1", std::nullopt, false},
        ViewRow{"blankName", "u1", "   ", "", false, "用户u1", std::nullopt, false},
        ViewRow{"nameIsIdentityWithNickname", "u1", "u1", kAvatarMeta, false, "Nick", "owner",
                true},
        ViewRow{"nameIsIdentityWithoutMetadata", "u1", "u1", "", false, "u1", std::nullopt, false},
        ViewRow{"ownNameWins", "u1", " Ann ", kAvatarMeta, false, "Ann", "owner", true},
        ViewRow{"blankNicknameDoesNotFallBack", "u1", "", R"({"nickname": "  ", "name": "Named"})",
                false, "用户u1", std::nullopt, false},
        ViewRow{"nameWhenNoNickname", "u1", "", R"({"name": "Named", "community_role": " "})",
                false, "Named", std::nullopt, false},
        ViewRow{"metadataNotAnObject", "u1", "Ann", R"(["avatar_url"])", false, "Ann", std::nullopt,
                false},
        ViewRow{"metadataNotJson", "u1", "Ann", "{oops", false, "Ann", std::nullopt, false},
        ViewRow{"nestedMetadataRead", "u1", "", kShallowMeta.c_str(), false, "Deep", std::nullopt,
                false},
        ViewRow{"tooDeepMetadata", "u1", "", kDeepMeta.c_str(), false, "用户u1", std::nullopt, false},
        ViewRow{"farTooDeepMetadata", "u1", "", kVeryDeepMeta.c_str(), false, "用户u1",
                std::nullopt, false},
        ViewRow{"nonTextFields", "u1", "", R"({"nickname": 5, "community_role": true})", false,
                "用户u1", std::nullopt, false},
        ViewRow{"localRoleFromTheChannel", "me", "Me", "", true, "Me", "admin", false},
        ViewRow{"localRoleFromMetadata", "me", "Me", R"({"community_role": "member"})", true, "Me",
                "member", false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the avatar filter --------------------------------------------------------------------------

TEST(AvatarFilterTest, OnlyAvatarsOfTheApiMediaPathOnTheApiHostPass) {
  // The accepted origin is taken from the configured API URL, so the rows hold for any
  // configuration.
  const QUrl api(AppConfig::apiUrl());
  const QString origin = api.scheme() + "://" + api.authority();
  const QString good = origin + "/api/v1/media/avatars/a_B-1.2.png";
  // Each row pairs a candidate with whether it is kept. Accepted: the API origin's scheme and
  // authority, or a root-relative path, under the avatars directory, with a plain file name and an
  // optional query. Refused: user info, other hosts or schemes, protocol-relative forms, dot
  // segments, percent-encoded characters, spaces, empty names and double slashes.
  const std::pair<QString, bool> rows[] = {
      {good, true},
      {"/api/v1/media/avatars/a_B-1.2.png", true},
      {origin + "/api/v1/media/avatars/x.png?v=2", true},
      {origin + "/api/v1/other/x.png", false},
      {origin + "/api/v1/media/avatars/", false},
      {origin + "/api/v1/media/avatars/a b.png", false},
      {"/api/v1/media/avatars/a%20b.png", false},
      {"https://evil.example/api/v1/media/avatars/x.png", false},
      {"http://user@" + api.authority() + "/api/v1/media/avatars/x.png", false},
      {"//evil.example/api/v1/media/avatars/x.png", false},
      {"/api/v1/media/avatars/../../secret/x.png", false},
      {"/api/v1/media/avatars/./x.png", false},
      {"/api/v1/media/avatars/%2e%2e/x.png", false},
      {"/api/v1/media/avatars//x.png", false},
      {"ftp://" + api.authority() + "/api/v1/media/avatars/x.png", false},
      {"api/v1/media/avatars/x.png", false},
      {"javascript:alert(1)", false},
      {"", false},
  };
  for (const auto& [text, kept] : rows) {
    // A kept URL comes back exactly as given, without normalising, which the equality check below
    // relies on.
    const auto result = VC::_safeAvatarUrl(text);
    EXPECT_EQ(result.has_value(), kept) << text.toStdString();
    if (kept) {
      EXPECT_EQ(*result, text);
    }
  }
}

// ---- levels -------------------------------------------------------------------------------------

TEST(PeakLevelTest, BandsAreZeroToOneAndTheLevelIsThreeTimesThePeak) {
  // No bands, or a NaN band, give no level at all rather than zero.
  EXPECT_EQ(VC::_peakVisualizerLevel({}), std::nullopt);
  EXPECT_EQ(VC::_peakVisualizerLevel({std::nan("")}), std::nullopt);
  // The level is three times the loudest band: 0.1 × 3, with the floating-point rounding of that
  // product.
  EXPECT_DOUBLE_EQ(*VC::_peakVisualizerLevel({0.05, 0.1, 0.02}), 0.30000000000000004);
  // 0.5 × 3 = 1.5, clamped to 1.0.
  EXPECT_DOUBLE_EQ(*VC::_peakVisualizerLevel({0.5}), 1.0);
  // A value beyond the scale is full level, never a quiet one.
  EXPECT_DOUBLE_EQ(*VC::_peakVisualizerLevel({1.5}), 1.0);
  // -1.0 × 3 = -3, clamped up to 0.0.
  EXPECT_DOUBLE_EQ(*VC::_peakVisualizerLevel({-1.0}), 0.0);
}

class VoiceRoomLevelsTest : public VoiceRoomFixture {
 public:
  // The running speaking meter.
  std::shared_ptr<livekit::SimulatedAudioVisualizer> meter() {
    // The speaking meter is told apart from the microphone test visualizer by its 7 bars; a meter
    // that is not running is not returned.
    for (const auto& v : engine->visualizers())
      if (v->isRunning() && v->options().barCount == 7) return v;
    return nullptr;
  }
  void setMeterLevel(double level) {
    ASSERT_TRUE(meter());
    // Emits one band of level / 3, so the three-times-peak rule gives back exactly level.
    meter()->emitBands({level / 3.0});
  }
};

TEST_F(VoiceRoomLevelsTest, TheLocalMeterDecidesTheLocalSpeakingFlag) {
  join("7");
  ASSERT_TRUE(waitFor([&] { return meter() != nullptr; }));
  const auto options = meter()->options();
  EXPECT_FALSE(options.centeredBands);
  EXPECT_FALSE(options.smoothTransition);
  struct Row {
    double level;
    bool speaking;
    double shown;
  };
  // The rows run in order on one meter. 0.10 reads as silence and shows 0, although the local
  // level still reports 0.10; 0.30 speaks; 0.14 right after it still speaks.
  for (const Row& row : {Row{0.10, false, 0.0}, Row{0.30, true, 0.30}, Row{0.14, true, 0.14}}) {
    setMeterLevel(row.level);
    // The sync is called directly so that the flag reflects the band just emitted.
    voice()._syncRoom();
    const ParticipantView me = st().participants.at(0);
    EXPECT_EQ(me.speaking, row.speaking) << row.level;
    EXPECT_NEAR(me.audioLevel, row.shown, 1e-9);
    EXPECT_NEAR(st().localAudioLevel, row.level, 1e-9);
    EXPECT_EQ(st().localSpeaking(), row.speaking);
  }
  // Off, the microphone shows no level.
  awaitTask(voice().toggleMicrophone());
  EXPECT_DOUBLE_EQ(st().localAudioLevel, 0.0);
  EXPECT_FALSE(st().localSpeaking());
  // Turning the microphone off also stops the meter's visualizer.
  ASSERT_TRUE(waitFor([&] { return engine->runningVisualizers() == 0; }));
}

TEST_F(VoiceRoomLevelsTest, RemoteSpeakersShowAtLeastTheFloorAndMutedOnesNever) {
  join("7");
  auto bob = room()->addRemoteParticipant({.identity = "bob", .name = "Bob"});
  auto voicePub = bob->publishTrack(TrackKind::audio, TrackSource::microphone);
  // A speaking report at 0.05 is raised to the 0.42 floor shown for speakers.
  bob->setAudioLevel(0.05, true);
  EXPECT_TRUE(st().participants.at(1).speaking);
  EXPECT_DOUBLE_EQ(st().participants.at(1).audioLevel, 0.42);
  // A loud level without the speaking flag shows 0: the flag decides whether any level is shown.
  bob->setAudioLevel(0.6, false);
  EXPECT_FALSE(st().participants.at(1).speaking);
  EXPECT_DOUBLE_EQ(st().participants.at(1).audioLevel, 0.0);
  // Membership in the room's active speaker list counts as speaking, and the last reported 0.6 is
  // shown as is.
  room()->setActiveSpeakers({"bob"});
  EXPECT_TRUE(st().participants.at(1).speaking);
  EXPECT_DOUBLE_EQ(st().participants.at(1).audioLevel, 0.6);
  // A muted microphone overrides the active speaker entry: the member is not speaking and the
  // level is 0.
  bob->setTrackMuted(voicePub, true);
  EXPECT_TRUE(st().participants.at(1).muted);
  EXPECT_FALSE(st().participants.at(1).speaking);
  EXPECT_DOUBLE_EQ(st().participants.at(1).audioLevel, 0.0);
  // No audio at all counts as muted.
  room()->addRemoteParticipant({.identity = "cid", .name = "Cid"});
  EXPECT_TRUE(st().participants.at(2).muted);
}

TEST_F(VoiceRoomLevelsTest, MembersFollowTheLocalUserByNameInCodeUnitOrder) {
  join("7");
  // The identities get a prefix, so the order can only come from the display names.
  for (const char* name : {"bob", "Ann", "Bob", "阿明", "ann"})
    room()->addRemoteParticipant({.identity = QString("id-") + name, .name = name});
  QStringList names;
  for (const ParticipantView& v : st().participants) names << v.name;
  // Names compare by UTF-16 code units with no case folding, so upper case comes before lower case
  // and CJK after Latin; the local member stays first.
  EXPECT_EQ(names, (QStringList{"local", "Ann", "Bob", "ann", "bob", "阿明"}));
}

TEST_F(VoiceRoomLevelsTest, AdminMutedFollowsThePublishPermissions) {
  join("7");
  struct Row {
    livekit::ParticipantPermissions permissions;
    bool adminMuted;
  };
  // Admin mute holds when publishing is forbidden, or when a non-empty source list lacks the
  // microphone; an empty list counts as no restriction.
  for (const Row& row :
       {Row{{.canPublishSources = {TrackSource::screenShare}}, true},
        Row{{.canPublishSources = {}}, false}, Row{{.canPublish = false}, true},
        Row{{.canPublishSources = {TrackSource::screenShare, TrackSource::microphone}}, false}}) {
    local()->setPermissions(row.permissions);
    EXPECT_EQ(st().adminMuted, row.adminMuted);
  }
}

struct WriteRow {
  const char* name;
  // Changes the shown state, the fresh views, the microphone flag or the new local level before
  // the comparison runs.
  std::function<void(VoiceRoomState&, QList<ParticipantView>&, bool&, double&)> change;
  bool writes;
};

class SpeakingWriteTest : public ::testing::TestWithParam<WriteRow> {};

TEST_P(SpeakingWriteTest, TheRefreshWritesOnlyVisibleChanges) {
  // Baseline: microphone on, local level 0.3 and bob speaking at 0.5; the fresh values start equal
  // to it.
  VoiceRoomState shown;
  shown.microphoneEnabled = true;
  shown.localAudioLevel = 0.3;
  shown.participants = {ParticipantView{.identity = "me", .isLocal = true},
                        ParticipantView{.identity = "bob", .speaking = true, .audioLevel = 0.5}};
  QList<ParticipantView> views = shown.participants;
  bool microphone = true;
  double level = 0.3;
  GetParam().change(shown, views, microphone, level);
  // Asks whether a speaking-only refresh would write the state for this change.
  EXPECT_EQ(VC::_speakingChanged(shown, views, microphone, level), GetParam().writes);
}

// A local level change of 0.019 is not written, but 0.03 is. A member level change of 0.039 is not
// written, but 0.05 is. Changes to a flag, the order, the count or the microphone are written; a
// name change alone is not.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, SpeakingWriteTest,
    ::testing::Values(
        WriteRow{"nothing", [](auto&, auto&, bool&, double&) {}, false},
        WriteRow{"ownLevelBy0_02", [](auto&, auto&, bool&, double& l) { l = 0.319; }, false},
        WriteRow{"ownLevelBy0_03", [](auto&, auto&, bool&, double& l) { l = 0.33; }, true},
        WriteRow{"memberLevelBy0_04",
                 [](auto&, auto& v, bool&, double&) { v[1].audioLevel = 0.539; }, false},
        WriteRow{"memberLevelBy0_05",
                 [](auto&, auto& v, bool&, double&) { v[1].audioLevel = 0.55; }, true},
        WriteRow{"speakingFlag", [](auto&, auto& v, bool&, double&) { v[1].speaking = false; },
                 true},
        WriteRow{"mutedFlag", [](auto&, auto& v, bool&, double&) { v[1].muted = false; }, true},
        WriteRow{"order", [](auto&, auto& v, bool&, double&) { v[1].identity = "ann"; }, true},
        WriteRow{"count", [](auto&, auto& v, bool&, double&) { v.removeLast(); }, true},
        WriteRow{"microphone", [](auto&, auto&, bool& m, double&) { m = false; }, true},
        WriteRow{"nameOnly", [](auto&, auto& v, bool&, double&) { v[1].name = "Bobby"; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VoiceRoomLevelsTest, AQuietRoomIsNotRewrittenByTheRefresh) {
  join("7");
  for (int i = 0; i < 5; ++i) room()->addRemoteParticipant({.identity = QString::number(i)});
  ASSERT_TRUE(waitFor([&] { return meter() != nullptr; }));
  int writes = 0;
  // Counts every state write for the rest of the test; the subscription lasts as long as counting
  // does.
  const auto counting =
      container->listen(voiceRoomProvider, [&](const VoiceRoomState&) { ++writes; });
  // Twenty refreshes with nothing changed must not write even once.
  for (int i = 0; i < 20; ++i) voice()._syncRoomSpeakingOnly();
  EXPECT_EQ(writes, 0);
  // 0.5 moves the local level far past the threshold, so exactly one write follows.
  setMeterLevel(0.5);
  voice()._syncRoomSpeakingOnly();
  EXPECT_EQ(writes, 1);
  EXPECT_NEAR(st().localAudioLevel, 0.5, 1e-9);
}

// ---- the microphone test and the meter ----------------------------------------------------------

TEST_F(VoiceRoomLevelsTest, TwoQuickTestStartsMakeOneTrackAndStopLeavesNothingOpen) {
  engine->control().hold("trackStart");
  auto first = start(voice().startMicrophoneTest());
  // The first start is parked at the held track start; this second one returns without opening a
  // track of its own.
  auto second = start(voice().startMicrophoneTest());
  ASSERT_TRUE(waitFor([&] { return *second; }));
  // The second start has returned while the first is still pending, so testing is not on yet.
  EXPECT_FALSE(st().microphoneTesting);
  engine->control().release("trackStart");
  ASSERT_TRUE(waitFor([&] { return *first && st().microphoneTesting; }));
  // Only one local track and one visualizer exist despite the two starts.
  EXPECT_EQ(engine->localTracks().size(), 1);
  EXPECT_EQ(engine->visualizers().size(), 1);
  const auto visualizer = engine->lastVisualizer();
  EXPECT_EQ(visualizer->options().barCount, 12);
  EXPECT_TRUE(visualizer->options().smoothTransition);
  // The peak of 0.2 × 3 = 0.6 becomes the test level.
  visualizer->emitBands({0.1, 0.2});
  EXPECT_NEAR(st().microphoneTestLevel, 0.6, 1e-9);
  // A start while the test already runs opens nothing new.
  awaitTask(voice().startMicrophoneTest());  // already running
  EXPECT_EQ(engine->localTracks().size(), 1);

  awaitTask(voice().stopMicrophoneTest());
  EXPECT_FALSE(st().microphoneTesting);
  EXPECT_DOUBLE_EQ(st().microphoneTestLevel, 0.0);
  EXPECT_EQ(engine->liveLocalTracks(), 0);
  EXPECT_EQ(engine->liveVisualizers(), 0);
}

TEST_F(VoiceRoomLevelsTest, AFailedTestStartIsReleasedAndReported) {
  // A failing visualizer start must leave no open track or visualizer behind and must set the
  // error text.
  engine->control().failNext("visualizerStart", "no audio");
  awaitTask(voice().startMicrophoneTest());
  EXPECT_FALSE(st().microphoneTesting);
  EXPECT_EQ(st().error, "麦克风测试启动失败：操作失败，请检查网络后重试");
  EXPECT_EQ(engine->liveLocalTracks(), 0);
  EXPECT_EQ(engine->liveVisualizers(), 0);
}

TEST_F(VoiceRoomLevelsTest, TheTestPausesTheMeterWhichResumesAfterwards) {
  join("7");
  ASSERT_TRUE(waitFor([&] { return meter() != nullptr; }));
  awaitTask(voice().startMicrophoneTest());
  ASSERT_TRUE(st().microphoneTesting);
  // While testing, the speaking meter is stopped, and a speaking-only sync does not restart it.
  EXPECT_EQ(meter(), nullptr);
  voice()._syncRoomSpeakingOnly();
  drain();
  EXPECT_EQ(meter(), nullptr);
  awaitTask(voice().stopMicrophoneTest());
  // Stopping the test brings the meter back, with exactly one visualizer running.
  ASSERT_TRUE(waitFor([&] { return meter() != nullptr; }));
  EXPECT_EQ(engine->runningVisualizers(), 1);
  // A leave during a test releases it as well.
  awaitTask(voice().startMicrophoneTest());
  // Leaving during a test closes the test's track and visualizer as well.
  awaitTask(voice().leave());
  EXPECT_EQ(engine->liveLocalTracks(), 0);
  EXPECT_EQ(engine->liveVisualizers(), 0);
}

TEST_F(VoiceRoomLevelsTest, MeterStartsAreSingleFlight) {
  // Holding the visualizer start keeps the first meter start pending while three syncs run; only
  // one visualizer may be created.
  engine->control().hold("visualizerStart");
  join("7");
  for (int i = 0; i < 3; ++i) voice()._syncRoomSpeakingOnly();
  drain();
  engine->control().release("visualizerStart");
  ASSERT_TRUE(waitFor([&] { return meter() != nullptr; }));
  drain();
  EXPECT_EQ(engine->visualizers().size(), 1);
}

// ---- link statistics ----------------------------------------------------------------------------

RtcStatsReport report(const char* type, QVariantMap values) {
  // Builds a stats report whose id and type are the same string.
  return RtcStatsReport{.id = type, .type = type, .values = std::move(values)};
}

TEST(RttFromStatsTest, TheSelectedPathWinsThenRemoteInboundThenAnyPair) {
  using R = QList<RtcStatsReport>;
  // The rows give the expected choice. First comes a selected, nominated or succeeded candidate
  // pair, or a transport report, in report order; a pair without a round trip is skipped. Then
  // remote-inbound-rtp, then any other candidate pair. Text numbers are parsed, text that does not
  // parse gives nothing, and selected must be a real boolean.
  const struct {
    const char* name;
    R reports;
    std::optional<double> rtt;
  } rows[] = {
      {"none", R{}, std::nullopt},
      {"selectedPair",
       R{report("candidate-pair", {{"roundTripTime", 0.3}}),
         report("candidate-pair", {{"currentRoundTripTime", 0.1}, {"selected", true}})},
       0.1},
      {"nominated",
       R{report("candidate-pair", {{"currentRoundTripTime", 0.2}, {"nominated", true}})}, 0.2},
      {"succeeded", R{report("candidate-pair", {{"roundTripTime", 0.25}, {"state", "succeeded"}})},
       0.25},
      {"inboundBeforeOtherPair",
       R{report("candidate-pair", {{"roundTripTime", 0.3}}),
         report("remote-inbound-rtp", {{"roundTripTime", 0.05}})},
       0.05},
      {"otherPairLast", R{report("candidate-pair", {{"roundTripTime", 0.3}, {"state", "waiting"}})},
       0.3},
      {"transportSharesTheSlotEarlierWins",
       R{report("transport", {{"currentRoundTripTime", 0.07}}),
         report("candidate-pair", {{"currentRoundTripTime", 0.09}, {"selected", true}})},
       0.07},
      {"pairWithoutRttSkipped",
       R{report("candidate-pair", {{"selected", true}}),
         report("candidate-pair", {{"roundTripTime", 0.4}, {"selected", true}})},
       0.4},
      {"textValues",
       R{report("candidate-pair", {{"currentRoundTripTime", "0.05"}, {"selected", true}})}, 0.05},
      {"badText",
       R{report("candidate-pair", {{"currentRoundTripTime", "fast"}, {"selected", true}})},
       std::nullopt},
      {"stringTrueIsNotSelected",
       R{report("candidate-pair", {{"roundTripTime", 0.3}, {"selected", "true"}}),
         report("remote-inbound-rtp", {{"roundTripTime", 0.06}})},
       0.06},
  };
  for (const auto& row : rows) {
    const auto rtt = VC::_rttFromStats(row.reports);
    // ASSERT ends the test at the first mismatch in presence, so the dereference below only runs
    // on a value.
    ASSERT_EQ(rtt.has_value(), row.rtt.has_value()) << row.name;
    if (rtt) {
      EXPECT_DOUBLE_EQ(*rtt, *row.rtt) << row.name;
    }
  }
}

class VoiceRoomStatsTest : public VoiceRoomFixture {
 public:
  // Publisher stats with a single selected pair; the value may be a number or text.
  void setRtt(QVariant seconds) {
    room()->setPublisherStats(QList<RtcStatsReport>{
        report("candidate-pair", {{"currentRoundTripTime", seconds}, {"selected", true}})});
  }
  void setAudio(qint64 sent, qint64 lost) {
    // The microphone track's sender counts feed the loss percentage.
    local()->microphoneTrack()->setSenderStats({.packetsSent = sent, .packetsLost = lost});
  }
  // Runs one statistics poll and waits for it to finish.
  void poll() { awaitTask(voice()._pollServerRtt()); }
};

TEST_F(VoiceRoomStatsTest, RoundTripIsShownInMillisecondsClamped) {
  join("7");
  // Seconds become rounded, clamped milliseconds: 0.0426 s is 42.6, shown as 43; 12 s is capped at
  // 9999; the text 0.05 gives 50; a negative time gives 0.
  for (const auto& [given, ms] :
       {std::pair<QVariant, int>{0.0426, 43}, {12.0, 9999}, {"0.05", 50}, {-0.5, 0}}) {
    setRtt(given);
    poll();
    EXPECT_EQ(st().serverRttMs, ms) << given.toString().toStdString();
  }
}

TEST_F(VoiceRoomStatsTest, TheSubscriberAndTheSenderStandInForAMissingPublisherValue) {
  join("7");
  // With no publisher stats the subscriber's report is used: 0.02 s gives 20 ms.
  room()->setPublisherStats(std::nullopt);
  room()->setSubscriberStats(
      QList<RtcStatsReport>{report("remote-inbound-rtp", {{"roundTripTime", 0.02}})});
  poll();
  EXPECT_EQ(st().serverRttMs, 20);
  room()->setSubscriberStats(std::nullopt);
  // With neither peer connection reporting, the sender's own round trip of 0.033 s gives 33 ms.
  local()->microphoneTrack()->setSenderStats({.roundTripTime = 0.033});
  poll();
  EXPECT_EQ(st().serverRttMs, 33);
  // Nothing at all: the shown value stays.
  local()->microphoneTrack()->setSenderStats({});
  // Empty sender stats and a failing publisher call keep the last value instead of clearing it.
  engine->control().failNext("publisherStats");
  poll();
  EXPECT_EQ(st().serverRttMs, 33);
}

TEST_F(VoiceRoomStatsTest, LossIsAShareOfWhatWasSentAndMovesInSteps) {
  join("7");
  setRtt(0.04);
  // Loss is lost over sent plus lost: 3 / (97 + 3) = 3 %.
  setAudio(97, 3);
  poll();
  EXPECT_EQ(st().serverRttMs, 40);
  EXPECT_NEAR(*st().audioPacketLossPercent, 3.0, 1e-9);

  setAudio(0, 0);
  poll();  // nothing sent: no new loss, the stored one stays
  EXPECT_NEAR(*st().audioPacketLossPercent, 3.0, 1e-9);

  // 1 / (99 + 1) = 1 %.
  setAudio(99, 1);
  poll();
  EXPECT_NEAR(*st().audioPacketLossPercent, 1.0, 1e-9);
  int writes = 0;
  const auto counting =
      container->listen(voiceRoomProvider, [&](const VoiceRoomState&) { ++writes; });
  // 23 / 2000 = 1.15 %, only 0.15 away from the stored 1 %, so nothing is written.
  setAudio(1977, 23);  // 1.15 %
  poll();
  EXPECT_EQ(writes, 0);
  EXPECT_NEAR(*st().audioPacketLossPercent, 1.0, 1e-9);
  // 25 / 2000 = 1.25 %, 0.25 away from the stored value, so the state is written once.
  setAudio(1975, 25);  // 1.25 %
  poll();
  EXPECT_EQ(writes, 1);
  EXPECT_NEAR(*st().audioPacketLossPercent, 1.25, 1e-9);
}

TEST_F(VoiceRoomStatsTest, NoStatisticsBeforeTheSessionIsConnected) {
  join("7");
  setRtt(0.04);
  // While the room reconnects, the poll reports nothing, even with publisher stats present.
  room()->simulateReconnecting();
  poll();
  EXPECT_FALSE(st().serverRttMs.has_value());
}

}  // namespace
}  // namespace qorvel::test
