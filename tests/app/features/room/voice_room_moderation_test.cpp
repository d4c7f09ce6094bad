// Moderation calls on the joined channel, the move destinations, and the forced move that a
// server's relocation ticket starts when the room disconnects.

#include "features/channels/channels_provider.h"
#include "tests/app/features/room/voice_room_fixture.h"

#include <functional>

namespace qorvel::test {
namespace {

using Status = VoiceConnectionStatus;
using testing::awaitTask;

// Overrides the channel list provider so tests can count how often it is fetched again after a
// change.
class VoiceRoomModerationTest : public VoiceRoomFixture {
 protected:
  // Each fetch bumps the counter and yields an empty list, with no HTTP involved.
  std::vector<state::Override> extraOverrides() override {
    return {channelsProvider.overrideWith([this](state::Ref) -> QCoro::Task<QList<Channel>> {
      ++channelListFetches;
      co_return QList<Channel>{};
    })};
  }

  // Keeps the channel list alive and counts its fetches from now on.
  void watchChannelList() {
    // The listener keeps the provider alive. Its first fetch is awaited and the counter reset, so
    // only later fetches count.
    channelList_ = container->listen(channelsProvider, [](const auto&) {});
    waitFor([&] { return channelListFetches > 0; });
    channelListFetches = 0;
  }

  // The community list: community "c1" with the given channels, and one other community.
  void scriptCommunities(const Json& channelsOfC1) {
    // Community c1 carries the given channels with role member. The voice channel x of c2 must
    // never show up among destinations.
    server.on("GET", "/api/v1/communities",
              ScriptedReply::json(
                  {{"data",
                    Json::array({{{"id", "c1"}, {"name", "One"}, {"role", "member"},
                                  {"channels", channelsOfC1}},
                                 {{"id", "c2"},
                                  {"name", "Two"},
                                  {"channels", Json::array({{{"id", "x"}, {"type", "voice"}}})}}})}}));
  }

  // Packets go on the voice_moderation topic. An empty sender counts as the server; the forced
  // move tests show a member's packet is ignored.
  void sendPacket(const QByteArray& payload, const QString& sender = {}) {
    room()->injectData(payload, "voice_moderation", sender);
    drain();
  }

  // By the path as sent, still percent-encoded.
  QList<RecordedRequest> requestsTo(const QByteArray& verb, const QByteArray& rawPath) const {
    // Matches on rawPath, so the u%2F9 row checks that the member id is percent-encoded.
    QList<RecordedRequest> out;
    for (const RecordedRequest& r : server.requests())
      if (r.verb == verb && r.rawPath == rawPath) out << r;
    return out;
  }

  // Fetches of the overridden channel list; watchChannelList resets it to zero.
  int channelListFetches = 0;

 private:
  state::Subscription channelList_;
};

// One row per moderation call: the call, plus the verb, raw path and body the server should see.
struct ModerationCase {
  const char* name;
  std::function<QCoro::Task<bool>(VoiceRoomController&)> run;
  QByteArray verb;
  QByteArray path;
  Json body;  // null: no body expected
};

// Every row targets channel 7, the one each test joins. removeMember uses u/9, so the slash must
// be encoded in the path.
const ModerationCase kCases[] = {
    {"setPassword", [](auto& v) { return v.setChannelPassword("s3cret"); }, "PUT",
     "/api/v1/voice/channels/7/password", Json{{"password", "s3cret"}}},
    {"removePassword", [](auto& v) { return v.removeChannelPassword(); }, "DELETE",
     "/api/v1/voice/channels/7/password", nullptr},
    {"lock", [](auto& v) { return v.setChannelLocked(true); }, "POST",
     "/api/v1/voice/channels/7/lock", nullptr},
    {"unlock", [](auto& v) { return v.setChannelLocked(false); }, "DELETE",
     "/api/v1/voice/channels/7/lock", nullptr},
    {"remove", [](auto& v) { return v.removeMember("u/9"); }, "DELETE",
     "/api/v1/voice/channels/7/members/u%2F9", nullptr},
    {"stopShare", [](auto& v) { return v.stopMemberScreenShare("bob"); }, "POST",
     "/api/v1/voice/channels/7/members/bob/stop-screen-share", nullptr},
    {"mute", [](auto& v) { return v.muteMember("bob", true); }, "POST",
     "/api/v1/voice/channels/7/members/bob/mute", nullptr},
    {"unmute", [](auto& v) { return v.muteMember("bob", false); }, "DELETE",
     "/api/v1/voice/channels/7/members/bob/mute", nullptr},
    {"move", [](auto& v) { return v.moveMember("bob", "9"); }, "POST",
     "/api/v1/voice/channels/7/members/bob/move", Json{{"destination_channel_id", "9"}}},
};

// Each call is first refused with a 500 to leave an error, then succeeds. The success must send
// exactly one request and clear the error.
TEST_F(VoiceRoomModerationTest, EveryCallSendsItsRequestClearsTheErrorAndGivesTrue) {
  join("7", "admin");
  for (const ModerationCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // A refused call first leaves an error to clear.
    server.on(c.verb, c.path, ScriptedReply::json(500, {{"message", "x"}}));
    EXPECT_FALSE(awaitTask(c.run(voice())));
    ASSERT_TRUE(st().error.has_value());
    // Cleared so the count below sees only the successful call.
    server.clearRequests();
    server.on(c.verb, c.path, ScriptedReply::empty());
    EXPECT_TRUE(awaitTask(c.run(voice())));
    const QList<RecordedRequest> sent = requestsTo(c.verb, c.path);
    ASSERT_EQ(sent.size(), 1);
    // A null body means the request carries no body at all, rather than an empty JSON value.
    if (c.body.is_null()) {
      EXPECT_TRUE(sent[0].body.isEmpty());
    } else {
      EXPECT_EQ(sent[0].json(), c.body);
    }
    EXPECT_FALSE(st().error.has_value());
  }
}

// A 403 shows the server's message as the error and leaves the channel's password and lock flags
// as they were. A dropped connection gets the generic request failure text.
TEST_F(VoiceRoomModerationTest, AFailedCallGivesFalseWithTheServerTextAndKeepsTheChannel) {
  join("7", "admin");
  for (const ModerationCase& c : kCases) {
    SCOPED_TRACE(c.name);
    server.on(c.verb, c.path, ScriptedReply::json(403, {{"message", "没有权限"}}));
    const Channel before = *st().channel;
    EXPECT_FALSE(awaitTask(c.run(voice())));
    EXPECT_EQ(st().error, "没有权限");
    EXPECT_EQ(st().channel->hasPassword, before.hasPassword);
    EXPECT_EQ(st().channel->voiceLocked, before.voiceLocked);
  }
  server.on("POST", "/api/v1/voice/channels/7/lock", ScriptedReply::dropped());
  EXPECT_FALSE(awaitTask(voice().setChannelLocked(true)));
  EXPECT_EQ(st().error, "请求失败");
}

// With no joined channel, every call gives false without sending or setting an error, and there
// are no destinations.
TEST_F(VoiceRoomModerationTest, WithoutAChannelNothingIsSent) {
  for (const ModerationCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(awaitTask(c.run(voice())));
  }
  EXPECT_TRUE(awaitTask(voice().moveDestinations()).isEmpty());
  EXPECT_EQ(server.requestCount(), 0);
  EXPECT_FALSE(st().error.has_value());
}

// Each successful password or lock change updates the state's copy of the channel and fetches the
// list once. The awaited counts 1, 2 and 4 trace the four changes, with the third checked together
// with the fourth; the name stays untouched.
TEST_F(VoiceRoomModerationTest, PasswordAndLockChangesCopyTheChannelAndReloadTheList) {
  join("7", "owner");
  watchChannelList();
  server.on("PUT", "/api/v1/voice/channels/7/password", ScriptedReply::empty());
  server.on("DELETE", "/api/v1/voice/channels/7/password", ScriptedReply::empty());
  server.on("POST", "/api/v1/voice/channels/7/lock", ScriptedReply::empty());
  server.on("DELETE", "/api/v1/voice/channels/7/lock", ScriptedReply::empty());

  ASSERT_TRUE(awaitTask(voice().setChannelPassword("pw")));
  EXPECT_TRUE(st().channel->hasPassword);
  EXPECT_TRUE(waitFor([&] { return channelListFetches == 1; }));
  ASSERT_TRUE(awaitTask(voice().setChannelLocked(true)));
  EXPECT_TRUE(st().channel->voiceLocked);
  EXPECT_TRUE(st().channel->hasPassword);
  EXPECT_TRUE(waitFor([&] { return channelListFetches == 2; }));
  ASSERT_TRUE(awaitTask(voice().setChannelLocked(false)));
  EXPECT_FALSE(st().channel->voiceLocked);
  ASSERT_TRUE(awaitTask(voice().removeChannelPassword()));
  EXPECT_FALSE(st().channel->hasPassword);
  EXPECT_TRUE(waitFor([&] { return channelListFetches == 4; }));
  EXPECT_EQ(st().channel->name, "Voice 7");
  EXPECT_EQ(st().status, Status::connected);

  // Member calls leave the channel and the list alone.
  server.on("POST", "/api/v1/voice/channels/7/members/bob/mute", ScriptedReply::empty());
  ASSERT_TRUE(awaitTask(voice().muteMember("bob", true)));
  drain();
  // Still 4: the mute fetched nothing.
  EXPECT_EQ(channelListFetches, 4);
}

// Removing the password also drops the stored one, so the second token request after the
// disconnect is an empty object.
TEST_F(VoiceRoomModerationTest, RemovingThePasswordMakesALaterReconnectSendNone) {
  scriptJoin("7");
  Channel channel = voiceChannel("7", "owner");
  channel.hasPassword = true;
  awaitTask(voice().connect(channel, QString("pw")));
  ASSERT_EQ(st().status, Status::connected);
  server.on("DELETE", "/api/v1/voice/channels/7/password", ScriptedReply::empty());
  ASSERT_TRUE(awaitTask(voice().removeChannelPassword()));

  room()->simulateDisconnect(livekit::DisconnectReason::serverShutdown);
  ASSERT_TRUE(waitFor([&] { return st().status == Status::disconnected; }));
  awaitTask(voice().reconnect());
  EXPECT_EQ(st().status, Status::connected);
  const auto tokens = requestsTo("POST", "/api/v1/channels/7/voice-token");
  ASSERT_EQ(tokens.size(), 2);
  EXPECT_EQ(tokens[0].json(), (Json{{"password", "pw"}}));
  EXPECT_EQ(tokens[1].json(), Json::object());
}

// Destinations keep community order and skip text channels and the current channel 7. From 8, t,
// 7, 6 only 8 and 6 remain, and nothing comes from c2.
TEST_F(VoiceRoomModerationTest, MoveDestinationsAreTheOtherVoiceChannelsOfTheCommunity) {
  join("7");
  scriptCommunities(Json::array({{{"id", "8"}, {"type", "voice"}, {"name", "B"}},
                                 {{"id", "t"}, {"type", "text"}},
                                 {{"id", "7"}, {"type", "voice"}},
                                 {{"id", "6"}, {"type", "voice"}, {"name", "A"}}}));
  const QList<Channel> out = awaitTask(voice().moveDestinations());
  ASSERT_EQ(out.size(), 2);
  EXPECT_EQ(out[0].id, "8");
  EXPECT_EQ(out[1].id, "6");

  server.on("GET", "/api/v1/communities", ScriptedReply::json(500, {{"message", "坏了"}}));
  // A failed community list throws instead of returning an empty list.
  EXPECT_THROW(awaitTask(voice().moveDestinations()), std::exception);
}

// ---- the forced move ----------------------------------------------------------------------------

TEST_F(VoiceRoomModerationTest, AServerTicketIsClaimedOnDisconnectAndTheDestinationJoined) {
  // Bob's packet is ignored because it has a sender, while the server packet stores T-1. On
  // disconnect that ticket is claimed, the destination is found in the community list and joined
  // with no password. The pending relocation lookup is never asked.
  join("7");
  room()->addRemoteParticipant({.identity = "bob", .name = "Bob"});
  // A member's packet is no order to move.
  sendPacket(R"({"type":"voice_move","ticket":"from-bob"})", "bob");
  sendPacket(R"({"type":"voice_move","ticket":"T-1"})");
  scriptCommunities(Json::array({{{"id", "9"}, {"type", "voice"}, {"name", "Nine"}}}));
  server.on("POST", "/api/v1/me/voice-relocation/claim",
            ScriptedReply::json({{"data", {{"destination_channel_id", "9"}}}}));
  scriptJoin("9");

  room()->simulateDisconnect(livekit::DisconnectReason::participantRemoved);
  ASSERT_TRUE(waitFor([&] { return st().channel->id == "9" && st().status == Status::connected; }));
  EXPECT_EQ(st().channel->name, "Nine");
  const auto claims = requestsTo("POST", "/api/v1/me/voice-relocation/claim");
  ASSERT_EQ(claims.size(), 1);
  EXPECT_EQ(claims[0].json(), (Json{{"ticket", "T-1"}}));
  EXPECT_TRUE(requestsTo("GET", "/api/v1/me/voice-relocation").isEmpty());
  EXPECT_EQ(requestsTo("POST", "/api/v1/channels/9/voice-token")[0].json(), Json::object());
  EXPECT_EQ(engine->liveRooms(), 1);
}

// A number ticket is stored as its digit string. Packets with no ticket or a null one keep the
// stored ticket, so 4711 is claimed. The refused claim ends disconnected on channel 7, with the
// move prefix before the server's text.
TEST_F(VoiceRoomModerationTest, ANumberTicketIsClaimedAsItsDigitsAndTheLastTicketWins) {
  join("7");
  sendPacket(R"({"type":"voice_move","ticket":"old"})");
  sendPacket(R"({"type":"voice_move","ticket":4711})");
  sendPacket(R"({"type":"voice_move"})");  // no ticket: the stored one stays
  sendPacket(R"({"type":"voice_move","ticket":null})");
  server.on("POST", "/api/v1/me/voice-relocation/claim",
            ScriptedReply::json(409, {{"message", "移动已过期"}}));
  room()->simulateDisconnect(livekit::DisconnectReason::participantRemoved);
  ASSERT_TRUE(waitFor([&] { return st().status == Status::disconnected; }));
  EXPECT_EQ(st().error, "移动频道失败：移动已过期");
  EXPECT_EQ(requestsTo("POST", "/api/v1/me/voice-relocation/claim")[0].json(),
            (Json{{"ticket", "4711"}}));
  EXPECT_EQ(st().channel->id, "7");
}

// None of these stores a ticket: bad UTF-8, broken JSON, an array, another type, a non-string
// type, an empty payload, or a valid packet on another topic. The disconnect then asks for a
// pending relocation once, sends no claim and shows the plain disconnect error.
TEST_F(VoiceRoomModerationTest, MalformedOrForeignPacketsStoreNoTicket) {
  join("7");
  const QByteArray packets[] = {
      "\xff\xfe{\"type\":\"voice_move\",\"ticket\":\"x\"}",
      R"({"type":"voice_move","ticket":"x")",
      R"(["voice_move","x"])",
      R"({"type":"voice_kick","ticket":"x"})",
      R"({"type":1,"ticket":"x"})",
      "",
  };
  for (const QByteArray& p : packets) sendPacket(p);
  room()->injectData(R"({"type":"voice_move","ticket":"x"})", "other_topic");
  drain();
  room()->simulateDisconnect(livekit::DisconnectReason::serverShutdown);
  ASSERT_TRUE(waitFor([&] { return st().status == Status::disconnected; }));
  EXPECT_EQ(st().error, "连接已断开：serverShutdown");
  EXPECT_EQ(requestsTo("GET", "/api/v1/me/voice-relocation").size(), 1);
  EXPECT_TRUE(requestsTo("POST", "/api/v1/me/voice-relocation/claim").isEmpty());
}

// Without a stored ticket, the pending relocation lookup supplies one, and that ticket is the one
// claimed.
TEST_F(VoiceRoomModerationTest, WithoutATicketThePendingRelocationIsAskedFor) {
  join("7");
  server.on("GET", "/api/v1/me/voice-relocation",
            ScriptedReply::json({{"data", {{"community_id", "c1"},
                                           {"destination_channel_id", "9"},
                                           {"ticket", "P-2"}}}}));
  server.on("POST", "/api/v1/me/voice-relocation/claim",
            ScriptedReply::json({{"data", {{"destination_channel_id", "9"}}}}));
  scriptCommunities(Json::array({{{"id", "9"}, {"type", "voice"}}}));
  scriptJoin("9");
  room()->simulateDisconnect(livekit::DisconnectReason::participantRemoved);
  ASSERT_TRUE(waitFor([&] { return st().channel->id == "9" && st().status == Status::connected; }));
  EXPECT_EQ(requestsTo("POST", "/api/v1/me/voice-relocation/claim")[0].json(),
            (Json{{"ticket", "P-2"}}));
}

// Each failing stage ends disconnected on channel 7 with its own text. The lookup and list
// failures carry the move prefix; an unknown destination gets a separate text.
TEST_F(VoiceRoomModerationTest, FailuresOfTheMoveEndDisconnectedWithTheirText) {
  struct Case {
    const char* name;
    std::function<void(FakeHttpServer&)> script;
    const char* error;
  };
  const Case cases[] = {
      {"lookup fails",
       [](FakeHttpServer& s) {
         s.on("GET", "/api/v1/me/voice-relocation", ScriptedReply::json(500, {{"message", "忙"}}));
       },
       "移动频道失败：忙"},
      {"list fails",
       [](FakeHttpServer& s) {
         s.on("GET", "/api/v1/me/voice-relocation", ScriptedReply::json({{"data", {{"ticket", "T"}}}}));
         s.on("POST", "/api/v1/me/voice-relocation/claim",
              ScriptedReply::json({{"data", {{"destination_channel_id", "9"}}}}));
         s.on("GET", "/api/v1/communities", ScriptedReply::dropped());
       },
       "移动频道失败：请求失败"},
      {"unknown destination",
       [](FakeHttpServer& s) {
         s.on("GET", "/api/v1/me/voice-relocation", ScriptedReply::json({{"data", {{"ticket", "T"}}}}));
         s.on("POST", "/api/v1/me/voice-relocation/claim",
              ScriptedReply::json({{"data", {{"destination_channel_id", "404"}}}}));
         s.on("GET", "/api/v1/communities", ScriptedReply::json({{"data", Json::array()}}));
       },
       "无法加入目标语音频道"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    join("7");
    c.script(server);
    room()->simulateDisconnect(livekit::DisconnectReason::participantRemoved);
    ASSERT_TRUE(waitFor([&] { return st().status == Status::disconnected; }));
    EXPECT_EQ(st().error, QString::fromUtf8(c.error));
    EXPECT_EQ(st().channel->id, "7");
    // A later disconnect may move again: nothing is left running.
    awaitTask(voice().leave());
    // Drops this case's scripted replies so they cannot leak into the next case.
    server.clearScript();
  }
}

// The claim reply is held, and a leave while it waits must win, so its release joins nothing and
// sends no token request for 9. The duplicate disconnect must not start a second claim.
TEST_F(VoiceRoomModerationTest, ALeaveDuringTheClaimEndsIdleWithoutJoining) {
  join("7");
  sendPacket(R"({"type":"voice_move","ticket":"T"})");
  server.on("POST", "/api/v1/me/voice-relocation/claim",
            ScriptedReply::json({{"data", {{"destination_channel_id", "9"}}}}).held());
  scriptCommunities(Json::array({{{"id", "9"}, {"type", "voice"}}}));
  scriptJoin("9");
  room()->simulateDisconnect(livekit::DisconnectReason::participantRemoved);
  ASSERT_TRUE(waitFor([&] { return server.heldCount() == 1; }));
  // A second disconnect notice while the move runs starts nothing.
  emit room()->disconnected(livekit::DisconnectReason::participantRemoved);
  drain();
  awaitTask(voice().leave());
  EXPECT_EQ(st().status, Status::idle);
  server.releaseHeld();
  drain();
  // The extra wait gives a late join time to show up if the leave had not stopped it.
  QTest::qWait(100);
  EXPECT_EQ(st().status, Status::idle);
  EXPECT_FALSE(st().channel.has_value());
  EXPECT_TRUE(requestsTo("POST", "/api/v1/channels/9/voice-token").isEmpty());
  EXPECT_EQ(requestsTo("POST", "/api/v1/me/voice-relocation/claim").size(), 1);
}

}  // namespace
}  // namespace qorvel::test
