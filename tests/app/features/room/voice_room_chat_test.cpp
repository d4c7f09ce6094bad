// The room chat: the join's first page, new messages from the room's own realtime
// subscription, and sending through the REST API, each message kept once.

#include "core/realtime/realtime_endpoints_provider.h"
#include "tests/app/features/room/voice_room_fixture.h"
#include "tests/support/fake_pusher_server.h"

namespace qorvel::test {
namespace {

using Status = VoiceConnectionStatus;
using testing::awaitTask;
using namespace std::chrono_literals;

// Builds on the voice fixture with a token-bearing API session and realtime endpoints that point
// at a fake socket server. Chat messages can therefore arrive over the room's private channel as
// well as through the REST first page and send replies.
class VoiceRoomChatTest : public VoiceRoomFixture {
 protected:
  // Called from the fixture's SetUp. It scripts the channel authorisation reply and supplies the
  // session token and socket endpoints, with a 10 ms reconnect delay so reconnects stay fast in
  // tests.
  std::vector<state::Override> extraOverrides() override {
    server.on("POST", "/broadcasting/auth", ScriptedReply::json({{"auth", "test-key:sig"}}));
    return {
        apiSessionProvider.overrideWith([this](state::Ref&) {
          auto session = std::make_shared<ApiSession>();
          session->token = token;
          return session;
        }),
        realtimeEndpointsProvider.overrideWithValue(ChatRealtimeClient::Endpoints{
            .socketUrl = QUrl(pusher.origin().toString() + "/app/test-key"),
            .authorizationUrl = server.url("/broadcasting/auth"),
            .reconnectDelay = 10ms}),
    };
  }

  // Joins and waits for the room's chat subscription.
  void joinSubscribed(const QString& id) {
    join(id);
    // Waits until some socket connection has subscribed to the room's private channel, so that
    // events sent afterwards are delivered.
    ASSERT_TRUE(waitFor([&] {
      return pusher.connectionCount() > 0 &&
             pusher.lastConnection().channels.contains("private-channels." + id);
    }));
  }

  // A minimal message payload with id, body and author nickname. The tests vary the event shapes
  // wrapped around it.
  static Json message(const char* id, const char* body) {
    return {{"id", id}, {"body", body}, {"author", {{"nickname", "Bob"}}}};
  }

  QStringList ids() {
    QStringList out;
    for (const ChatMessage& m : st().messages) out << m.id;
    return out;
  }

  // Scripts the send reply for room 7 only; every test here joins that room.
  void scriptSend(ScriptedReply reply) { server.on("POST", "/api/v1/channels/7/messages", reply); }

  // The subclass replaces this in its constructor, which runs before SetUp reads it through the
  // session override.
  std::optional<QString> token = QString("t0ken");
  FakePusherServer pusher;
};

// Three shapes are accepted: the message wrapped in "message", wrapped in "data", or sent bare
// under a dot-prefixed event name.
TEST_F(VoiceRoomChatTest, MessageEventsAreAppendedOnceWhateverTheirShape) {
  joinSubscribed("7");
  ASSERT_EQ(ids(), QStringList{"m1"});
  const QString channel = "private-channels.7";
  pusher.sendEvent(channel, "message.created", {{"message", message("m2", "a")}});
  pusher.sendEvent(channel, "App\\Events\\Message.Created", {{"data", message("m3", "b")}});
  pusher.sendEvent(channel, ".message.updated", message("m4", "c"));
  ASSERT_TRUE(waitFor([&] { return ids().size() == 4; }));
  EXPECT_EQ(ids(), (QStringList{"m1", "m2", "m3", "m4"}));
  EXPECT_EQ(st().messages[1].body, "a");

  // Known ids stay as they are; other events, other clients and unreadable payloads are
  // ignored.
  pusher.sendEvent(channel, "message.updated", {{"message", message("m2", "edited")}});
  pusher.sendEvent(channel, "message.deleted", {{"message", message("m5", "x")}});
  pusher.sendEvent(channel, "client-message.created", {{"message", message("m6", "x")}});
  pusher.sendEvent(channel, "message.created", {{"message", "m7"}});
  pusher.sendEvent(channel, "message.created", {{"message", {{"body", "no id"}}}});
  pusher.sendEvent(channel, "message.created", {{"message", {{"id", "m8"}, {"author", {{"avatar_url", 5}}}}}});
  pusher.sendEvent(channel, "message.created", {{"message", message("m9", "last")}});
  // Waiting for five ids and then draining means no ignored event lands after m9.
  ASSERT_TRUE(waitFor([&] { return ids().size() == 5; }));
  drain();
  EXPECT_EQ(ids(), (QStringList{"m1", "m2", "m3", "m4", "m9"}));
  EXPECT_EQ(st().messages[1].body, "a");
}

TEST_F(VoiceRoomChatTest, ASentMessageIsTrimmedPostedAndItsEchoNotDuplicated) {
  joinSubscribed("7");
  // The reply is held, so the send stays pending while the echo and a second send arrive.
  scriptSend(ScriptedReply::json({{"data", message("m2", "hello")}}).held());
  const auto done = start(voice().sendMessage("  hello \n"));
  ASSERT_TRUE(waitFor([&] { return server.heldCount() == 1; }));
  EXPECT_TRUE(st().sending);
  // One send at a time.
  awaitTask(voice().sendMessage("again"));
  // The socket echo comes before the reply.
  pusher.sendEvent("private-channels.7", "message.created", {{"message", message("m2", "hello")}});
  ASSERT_TRUE(waitFor([&] { return ids().size() == 2; }));
  server.releaseHeld();
  ASSERT_TRUE(waitFor([&] { return *done; }));
  EXPECT_FALSE(st().sending);
  EXPECT_EQ(ids(), (QStringList{"m1", "m2"}));

  int posts = 0;
  for (const RecordedRequest& r : server.requests()) {
    if (r.verb != "POST" || r.path != "/api/v1/channels/7/messages") continue;
    ++posts;
    // The body is trimmed of surrounding whitespace before it is posted, and each post carries a
    // non-empty client_id.
    EXPECT_EQ(r.json()["body"], "hello");
    EXPECT_FALSE(r.json()["client_id"].get<std::string>().empty());
  }
  EXPECT_EQ(posts, 1);
}

TEST_F(VoiceRoomChatTest, BlankTextsAndNoChannelSendNothingAndAFailureSetsTheError) {
  // Before any join there is no channel, so nothing is sent.
  awaitTask(voice().sendMessage("hi"));  // no channel
  joinSubscribed("7");
  awaitTask(voice().sendMessage(" \t\n"));
  drain();
  for (const RecordedRequest& r : server.requests())
    EXPECT_FALSE(r.verb == "POST" && r.path == "/api/v1/channels/7/messages");

  // A 422 reply's message field becomes the error text. The failed message is not added, and
  // sending is reset.
  scriptSend(ScriptedReply::json(422, {{"message", "消息太长"}}));
  awaitTask(voice().sendMessage("x"));
  EXPECT_FALSE(st().sending);
  EXPECT_EQ(st().error, "消息太长");
  EXPECT_EQ(ids(), QStringList{"m1"});

  // A successful send adds the reply's message and clears the previous error.
  scriptSend(ScriptedReply::json({{"data", message("m2", "y")}}));
  awaitTask(voice().sendMessage("y"));
  EXPECT_FALSE(st().error.has_value());
  EXPECT_EQ(ids(), (QStringList{"m1", "m2"}));
}

TEST_F(VoiceRoomChatTest, AReplyAfterALeaveLandsNowhere) {
  joinSubscribed("7");
  scriptSend(ScriptedReply::json({{"data", message("m2", "late")}}).held());
  const auto done = start(voice().sendMessage("late"));
  ASSERT_TRUE(waitFor([&] { return server.heldCount() == 1; }));
  // Leaving while the reply is held. The late reply must leave messages, sending and error as the
  // leave left them.
  awaitTask(voice().leave());
  server.releaseHeld();
  ASSERT_TRUE(waitFor([&] { return *done; }));
  EXPECT_TRUE(st().messages.isEmpty());
  EXPECT_FALSE(st().sending);
  EXPECT_FALSE(st().error.has_value());
}

TEST_F(VoiceRoomChatTest, TheTeardownUnsubscribesAndTheNextJoinSubscribesAgain) {
  joinSubscribed("7");
  awaitTask(voice().leave());
  // Leaving closes the socket. The join to room 8 must then open exactly one new connection
  // subscribed to that room's channel.
  ASSERT_TRUE(waitFor([&] { return pusher.openConnectionCount() == 0; }));
  scriptJoin("8");
  awaitTask(voice().connect(voiceChannel("8")));
  ASSERT_TRUE(waitFor([&] {
    return pusher.openConnectionCount() == 1 &&
           pusher.lastConnection().channels.contains("private-channels.8");
  }));
  EXPECT_EQ(pusher.lastConnection().received.size() > 0, true);
}

class VoiceRoomChatWithoutTokenTest : public VoiceRoomChatTest {
 protected:
  // Runs before SetUp, so the session override returns this token instead of the default.
  VoiceRoomChatWithoutTokenTest() { token = QString(); }
};

TEST_F(VoiceRoomChatWithoutTokenTest, NoTokenMeansNoSubscriptionButTheFirstPage) {
  join("7");
  drain();
  // A short wait gives any socket connection time to appear, so a connection count of zero means
  // none was attempted.
  QTest::qWait(50);
  EXPECT_EQ(pusher.connectionCount(), 0);
  EXPECT_EQ(ids(), QStringList{"m1"});
}

}  // namespace
}  // namespace qorvel::test
