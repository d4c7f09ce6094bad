/*
 * Tests the chat realtime client against a fake Pusher socket server and a fake HTTP authorisation
 * endpoint. Each test builds the fixture, connects to a channel id and waits on the event loop
 * until the fake servers show the expected connections, subscriptions or frames. The callbacks
 * handed to `connect` record errors, events, payloads and reconnections. Tests then check what the
 * client sent or delivered. The checks cover subscribing, event filtering, reconnection,
 * authorisation and subscription errors, overlapping connects, switching channels and
 * disconnecting.
 */
#include "core/realtime/chat_realtime_client.h"

#include "platform/pusher/pusher_client.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/fake_pusher_server.h"

#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

using qorvel::testing::awaitTask;
using test::FakeHttpServer;
using test::FakePusherServer;
using test::ScriptedReply;

// Runs the Qt event loop until the condition holds or the timeout passes, and returns whether it
// held. Socket and HTTP traffic only moves while the loop runs, so every check on the fake servers
// goes through this.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
  return QTest::qWaitFor(condition, timeoutMs);
}

class ChatRealtimeClientTest : public ::testing::Test {
 protected:
  // The socket URL is the fake server's origin with the `/app/test-key` path. Authorisation goes
  // to the fake HTTP server. A 10 ms reconnect delay keeps the reconnection test short. The auth
  // route replies with an `auth` value by default so subscriptions succeed, and tests that need a
  // failure register a new reply for the same route.
  ChatRealtimeClientTest()
      : client(ChatRealtimeClient::Endpoints{
            .socketUrl = QUrl(server.origin().toString() + "/app/test-key"),
            .authorizationUrl = http.url("/broadcasting/auth"),
            .reconnectDelay = std::chrono::milliseconds(10)}) {
    http.on("POST", "/broadcasting/auth", ScriptedReply::json({{"auth", "test-key:sig"}}));
  }

  // Each event is recorded as "channelId/name", and its JSON is appended to `payloads` at the same
  // time, so `payloads[i]` belongs to `events[i]`. Every connection uses the token "tok", and
  // every reconnection bumps the counter.
  void connectTo(const QString& channelId) {
    awaitTask(client.connect(
        channelId, [this](std::exception_ptr e) { errors.push_back(e); },
        [this, channelId](const QString& name, const pusher::FrameData& data) {
          events << channelId + "/" + name;
          payloads.push_back(data.json());
        },
        "tok", [this] { ++reconnects; }));
  }
  // The count check comes first so `connection(connection)` is only indexed once that connection
  // exists.
  bool subscribedOn(int connection, const QString& channel) const {
    return server.connectionCount() > connection &&
           server.connection(connection).channels.contains(channel);
  }

  FakePusherServer server;
  FakeHttpServer http;
  ChatRealtimeClient client;
  std::vector<std::exception_ptr> errors;
  QStringList events;
  std::vector<Json> payloads;
  int reconnects = 0;
};

TEST_F(ChatRealtimeClientTest, SubscribesThePrivateChannelWithTheToken) {
  connectTo("42");
  ASSERT_TRUE(waitFor([&] { return subscribedOn(0, "private-channels.42"); }));
  const QUrl url = server.connection(0).requestUrl;
  EXPECT_EQ(url.path(), "/app/test-key");
  const QUrlQuery query(url);
  EXPECT_EQ(query.queryItemValue("client"), "qorvel-pusher");
  EXPECT_EQ(query.queryItemValue("version"), "1.2.2");
  EXPECT_EQ(query.queryItemValue("protocol"), "7");
  // The token given to `connect` reaches the authorisation request as a bearer header.
  EXPECT_EQ(http.lastRequest().header("authorization"), "Bearer tok");
  EXPECT_EQ(http.lastRequest().header("accept"), "application/json");
  EXPECT_EQ(client.channel(), "private-channels.42");
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(reconnects, 0);
}

// Array and string data are dropped. Events named with the `client-` prefix are dropped even when
// their data is an object. An empty object still passes. The subscription-succeeded event arrives
// first, which is why the sent payloads sit at indices 1 and 2.
TEST_F(ChatRealtimeClientTest, PassesOnlyEventsWhoseDataIsAnObject) {
  connectTo("42");
  ASSERT_TRUE(waitFor([&] { return subscribedOn(0, "private-channels.42"); }));
  const QString channel = "private-channels.42";
  server.sendEvent(channel, "message.sent", {{"id", "1"}});
  server.sendEvent(channel, "message.list", Json::array({1, 2}));
  server.sendEvent(channel, "message.text", Json("hello"));
  server.sendEvent(channel, "client-message.sent", {{"id", "x"}});
  server.sendEvent(channel, "message.empty", Json::object());
  // Waiting only for the last event sent is enough, because the events before it have by then been
  // delivered or dropped.
  ASSERT_TRUE(waitFor([&] { return events.contains("42/message.empty"); }));
  EXPECT_EQ(events, QStringList({"42/pusher:subscription_succeeded", "42/message.sent",
                                 "42/message.empty"}));
  EXPECT_EQ(payloads[1], Json({{"id", "1"}}));
  EXPECT_EQ(payloads[2], Json::object());
}

TEST_F(ChatRealtimeClientTest, ReconnectionResubscribesAndCallsOnReconnectOnceEach) {
  connectTo("42");
  ASSERT_TRUE(waitFor([&] { return subscribedOn(0, "private-channels.42"); }));
  EXPECT_EQ(reconnects, 0);
  // A close with a code and then an abort: each lost connection must produce exactly one new
  // connection, one resubscription and one reconnect callback.
  server.closeAll(4200);
  ASSERT_TRUE(waitFor([&] { return subscribedOn(1, "private-channels.42"); }));
  EXPECT_EQ(reconnects, 1);
  server.abortAll();
  ASSERT_TRUE(waitFor([&] { return subscribedOn(2, "private-channels.42"); }));
  EXPECT_EQ(reconnects, 2);
  EXPECT_EQ(server.openConnectionCount(), 1);
  EXPECT_GE(errors.size(), 2u);  // each lost connection was told
}

TEST_F(ChatRealtimeClientTest, FailedAuthorisationAndRefusedSubscriptionReachTheErrorCallback) {
  // A 403 from the auth endpoint must surface as an authorisation error that carries the HTTP
  // status.
  http.on("POST", "/broadcasting/auth", ScriptedReply::json(403, {{"message", "no"}}));
  connectTo("1");
  ASSERT_TRUE(waitFor([&] { return errors.size() == 1; }));
  try {
    std::rethrow_exception(errors[0]);
  } catch (const pusher::PusherException& e) {
    EXPECT_EQ(e.error().kind, pusher::PusherError::Kind::authorization);
    EXPECT_EQ(e.error().status, 403);
  }

  // Authorisation now succeeds, but the fake server refuses the subscribe with a 401 status. The
  // error is read from index 1 because errors from both connects accumulate in the same vector.
  http.on("POST", "/broadcasting/auth", ScriptedReply::json({{"auth", "bad"}}));
  server.setSubscribeCheck([](const QString&, const QString&, const QString&) {
    return std::optional<FakePusherServer::Json>(FakePusherServer::Json{{"status", 401}});
  });
  connectTo("2");
  ASSERT_TRUE(waitFor([&] { return errors.size() == 2; }));
  try {
    std::rethrow_exception(errors[1]);
  } catch (const pusher::PusherException& e) {
    EXPECT_EQ(e.error().kind, pusher::PusherError::Kind::subscription);
  }
}

// Both connects start before either is awaited, and they are awaited in reverse order. Only B may
// end up subscribed, with one subscribe frame in total and one open socket.
TEST_F(ChatRealtimeClientTest, QuickSuccessiveConnectsLeaveOneSocketOnTheLastChannel) {
  auto noError = [](std::exception_ptr) {};
  QStringList seen;
  auto onEvent = [&seen](const QString& name, const pusher::FrameData&) { seen << name; };
  auto first = client.connect("A", noError, onEvent, "tok");
  auto second = client.connect("B", noError, onEvent, "tok");
  awaitTask(std::move(second));
  awaitTask(std::move(first));
  ASSERT_TRUE(waitFor([&] {
    for (int i = 0; i < server.connectionCount(); ++i) {
      if (server.connection(i).channels.contains("private-channels.B")) return true;
    }
    return false;
  }));
  ASSERT_TRUE(waitFor([&] { return server.openConnectionCount() == 1; }));
  EXPECT_EQ(server.framesNamed("pusher:subscribe").size(), 1);
  EXPECT_EQ(server.lastConnection().channels, QList<QString>({"private-channels.B"}));
  EXPECT_EQ(client.channel(), "private-channels.B");
}

// Switching channels unsubscribes and closes the first socket. Events still sent to A are not
// delivered, and a deliberate switch does not count as a reconnection.
TEST_F(ChatRealtimeClientTest, SecondConnectClosesTheFirstSocket) {
  connectTo("A");
  ASSERT_TRUE(waitFor([&] { return subscribedOn(0, "private-channels.A"); }));
  connectTo("B");
  ASSERT_TRUE(waitFor([&] { return subscribedOn(1, "private-channels.B"); }));
  ASSERT_TRUE(waitFor([&] { return server.connection(0).socket == nullptr; }));
  EXPECT_EQ(server.framesNamed(0, "pusher:unsubscribe").size(), 1);
  server.sendEvent("private-channels.A", "message.sent", {{"id", "a"}});
  server.sendEvent("private-channels.B", "message.sent", {{"id", "b"}});
  ASSERT_TRUE(waitFor([&] { return events.contains("B/message.sent"); }));
  EXPECT_FALSE(events.contains("A/message.sent"));
  EXPECT_EQ(reconnects, 0);
}

// Disconnecting with nothing open opens nothing. After a real connection it closes the socket and
// clears both the socket client and the channel, and a further disconnect is still accepted.
TEST_F(ChatRealtimeClientTest, DisconnectIsHarmlessWhenNothingIsOpenAndClosesForGood) {
  awaitTask(client.disconnect());
  EXPECT_EQ(server.connectionCount(), 0);
  connectTo("42");
  ASSERT_TRUE(waitFor([&] { return subscribedOn(0, "private-channels.42"); }));
  awaitTask(client.disconnect());
  ASSERT_TRUE(waitFor([&] { return server.openConnectionCount() == 0; }));
  EXPECT_EQ(client.socketClient(), nullptr);
  EXPECT_TRUE(client.channel().isEmpty());
  awaitTask(client.disconnect());
}

}  // namespace
}  // namespace qorvel
