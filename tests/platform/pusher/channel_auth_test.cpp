/*
 * Checks how PusherClient subscribes to private channels by first fetching a signature from an
 * HTTP authorisation endpoint and then sending pusher:subscribe with it. The fixture points the
 * client at a FakePusherServer for the socket and a FakeHttpServer for the endpoint, sets a bearer
 * token, and waits for the connected state. Scripted replies on the HTTP server then drive
 * success, refusal, passing failure, and held or late replies. The Recorder collects subscription
 * errors, while server.framesNamed shows which frames actually reached the socket.
 */
#include "tests/platform/pusher/pusher_test_rig.h"
#include "tests/support/fake_http_server.h"

#include <QTest>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace qorvel::pusher {
namespace {

using namespace testing;
using test::FakeHttpServer;
using test::FakePusherServer;
using test::ScriptedReply;

class PrivateChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PusherOptions options = fastOptions(server);
    options.auth.endpoint = http.url("/broadcasting/auth");
    options.auth.bearerToken = "secret-token";
    client = std::make_unique<PusherClient>(options);
    recorder.attach(*client);
    client->open();
    // ASSERT inside SetUp aborts the test body if the client never connects.
    ASSERT_TRUE(waitFor([&] { return client->state() == PusherClient::State::connected; }));
  }

  // A public subscription round trip: whatever the client sent before has reached the server.
  void subscribeMarker() {
    client->subscribe("public-marker");
    ASSERT_TRUE(waitFor([&] { return client->isSubscribed("public-marker"); }));
  }

  // Declared before client, so the client is destroyed first (members are destroyed in reverse
  // order) while both fakes are still alive.
  FakePusherServer server;
  FakeHttpServer http;
  std::unique_ptr<PusherClient> client;
  Recorder recorder;
};

TEST_F(PrivateChannelTest, SubscribesWithTheSignatureOfTheAuthorisationEndpoint) {
  http.on("POST", "/broadcasting/auth", ScriptedReply::json({{"auth", "key:abc"}}));
  client->subscribe("private-channels.42");
  ASSERT_TRUE(waitFor([&] { return client->isSubscribed("private-channels.42"); }));

  ASSERT_EQ(http.requestCount(), 1);
  const auto& request = http.lastRequest();
  EXPECT_EQ(request.header("authorization"), "Bearer secret-token");
  EXPECT_EQ(request.header("accept"), "application/json");
  EXPECT_EQ(request.header("content-type"), "application/x-www-form-urlencoded");
  // The form body carries the percent-encoded socket id and the channel name, joined by &.
  EXPECT_EQ(request.body, "socket_id=" + QUrl::toPercentEncoding(client->socketId()) +
                              "&channel_name=private-channels.42");
  const auto subscribe = server.framesNamed("pusher:subscribe");
  ASSERT_EQ(subscribe.size(), 1);
  // The subscribe frame carries the signature from the endpoint together with the channel name.
  EXPECT_EQ(subscribe[0]["data"],
            Json({{"auth", "key:abc"}, {"channel", "private-channels.42"}}));
}

TEST_F(PrivateChannelTest, FailedAuthorisationIsReportedAndNothingIsSent) {
  struct Row {
    ScriptedReply reply;
    std::optional<int> status;
  };
  // The rows cover a 403 refusal, a 200 without an auth field, a 200 that is not JSON, and a
  // dropped connection. The last has no HTTP status, hence nullopt.
  const Row rows[] = {
      {ScriptedReply::json(403, {{"message", "Forbidden"}}), 403},
      {ScriptedReply::json({{"nothing", "here"}}), 200},
      {ScriptedReply::raw(200, "<html>"), 200},
      {ScriptedReply::dropped(), std::nullopt},
  };
  // The recorder is not cleared between rows, so the wait compares against a running total: 1, 2,
  // 3, then 4.
  int expected = 0;
  for (const Row& row : rows) {
    http.on("POST", "/broadcasting/auth", row.reply);
    client->subscribe("private-x");
    ++expected;
    ASSERT_TRUE(waitFor([&] { return int(recorder.subscriptionErrors.size()) == expected; }));
    const PusherError& error = recorder.subscriptionErrors.back();
    EXPECT_EQ(error.kind, PusherError::Kind::authorization);
    EXPECT_EQ(error.channel, "private-x");
    EXPECT_EQ(error.status, row.status);
    // An error message must never echo the bearer token.
    EXPECT_FALSE(error.message.contains("secret-token"));
  }
  EXPECT_TRUE(server.framesNamed("pusher:subscribe").isEmpty());
}

// A signature that did not come for a passing reason is asked for again, each wait longer,
// so live events come back without a new connection.
TEST_F(PrivateChannelTest, PassingFailuresAreAskedAgainWithAGrowingWait) {
  // on sets the first reply and each thenOn queues the next. 503, dropped and 429 are three
  // passing failures before the signature, giving four requests and three errors.
  http.on("POST", "/broadcasting/auth", ScriptedReply::json(503, {{"message", "busy"}}));
  http.thenOn("POST", "/broadcasting/auth", ScriptedReply::dropped());
  http.thenOn("POST", "/broadcasting/auth", ScriptedReply::json(429, {{"message", "slow"}}));
  http.thenOn("POST", "/broadcasting/auth", ScriptedReply::json({{"auth", "key:abc"}}));
  std::vector<std::optional<std::chrono::milliseconds>> waits;
  // The delay is read inside the error handler, while the retry for that failure is pending.
  QObject::connect(client.get(), &PusherClient::subscriptionError, client.get(),
                   [&](const PusherError& e) { waits.push_back(client->authRetryDelay(e.channel)); });
  client->subscribe("private-x");
  ASSERT_TRUE(waitFor([&] { return client->isSubscribed("private-x"); }));
  EXPECT_EQ(http.requestCount(), 4);
  ASSERT_EQ(waits.size(), 3u);
  for (int attempt = 0; attempt < 3; ++attempt) {
    ASSERT_TRUE(waits[attempt]) << attempt;
    // Attempt 0, 1 and 2 must each fall within withinRetryWait's window for that attempt, given 10
    // ms and 40 ms.
    EXPECT_TRUE(withinRetryWait(*waits[attempt], attempt, 10ms, 40ms))
        << attempt << ": " << waits[attempt]->count();
  }
  // Once subscribed, no retry remains scheduled for the channel.
  EXPECT_FALSE(client->authRetryDelay("private-x"));
}

TEST_F(PrivateChannelTest, RefusalsAreNotAskedAgainUntilTheNextConnection) {
  // Unlike 503, 429 or a dropped reply, these count as refusals: two explicit denials and a 200
  // without a signature.
  const ScriptedReply refusals[] = {
      ScriptedReply::json(403, {{"message", "Forbidden"}}),
      ScriptedReply::json(401, {{"message", "Unauthenticated"}}),
      ScriptedReply::json({{"nothing", "here"}}),
  };
  int expected = 0;
  for (const ScriptedReply& refusal : refusals) {
    // Clearing the requests makes requestCount count this round only.
    http.clearRequests();
    http.on("POST", "/broadcasting/auth", refusal);
    client->subscribe("private-x");
    ++expected;
    ASSERT_TRUE(waitFor([&] { return int(recorder.subscriptionErrors.size()) == expected; }));
    EXPECT_FALSE(client->authRetryDelay("private-x")) << refusal.status;
    // A new marker name each round, because subscribing to an already subscribed channel sends
    // nothing and would not round-trip.
    const QString marker = QStringLiteral("public-marker-%1").arg(expected);
    client->subscribe(marker);
    ASSERT_TRUE(waitFor([&] { return client->isSubscribed(marker); }));
    // One request per round shows no retry was made while the marker round trip completed.
    EXPECT_EQ(http.requestCount(), 1) << refusal.status;
  }
  // A new connection asks once more, as it asks for every wanted channel.
  http.clearRequests();
  http.on("POST", "/broadcasting/auth", ScriptedReply::json({{"auth", "key:abc"}}));
  // A 4200 close makes the client reconnect. It then asks again for every channel it still wants,
  // including the refused one.
  server.closeAll(4200);
  ASSERT_TRUE(waitFor([&] { return client->isSubscribed("private-x"); }));
  EXPECT_EQ(http.requestCount(), 1);
}

TEST_F(PrivateChannelTest, SubscriptionErrorFromTheServerIsReported) {
  http.on("POST", "/broadcasting/auth", ScriptedReply::json({{"auth", "key:bad"}}));
  // The fake server rejects the subscribe when it carries the key:bad signature, and accepts any
  // other.
  server.setSubscribeCheck([](const QString&, const QString&, const QString& auth)
                               -> std::optional<FakePusherServer::Json> {
    if (auth == "key:bad") {
      return FakePusherServer::Json{
          {"type", "AuthError"}, {"error", "The connection is unauthorized."}, {"status", 401}};
    }
    return std::nullopt;
  });
  client->subscribe("private-x");
  ASSERT_TRUE(waitFor([&] { return recorder.subscriptionErrors.size() == 1; }));
  // A rejection by the socket server is reported as the subscription kind, unlike endpoint
  // failures, which are authorisation errors.
  EXPECT_EQ(recorder.subscriptionErrors[0].kind, PusherError::Kind::subscription);
  EXPECT_EQ(recorder.subscriptionErrors[0].status, 401);
  EXPECT_EQ(recorder.subscriptionErrors[0].message, "The connection is unauthorized.");
  EXPECT_FALSE(client->isSubscribed("private-x"));
}

TEST_F(PrivateChannelTest, LateSignatureForAnUnsubscribedChannelIsNotUsed) {
  http.on("POST", "/broadcasting/auth", ScriptedReply::json({{"auth", "key:abc"}}).held());
  client->subscribe("private-x");
  // Waits until the request has reached the endpoint, so the unsubscribe below happens while the
  // reply is held.
  ASSERT_TRUE(http.waitForRequests(1));
  client->unsubscribe("private-x");
  http.releaseHeld();
  // The signature comes after the unsubscription; the client has a moment to take it in.
  QTest::qWait(200);
  subscribeMarker();
  EXPECT_EQ(server.framesNamed("pusher:subscribe").size(), 1);  // the marker's only
}

TEST_F(PrivateChannelTest, ReconnectionSignsAgainForTheNewSocket) {
  http.on("POST", "/broadcasting/auth", ScriptedReply::json({{"auth", "key:abc"}}));
  client->subscribe("private-x");
  ASSERT_TRUE(waitFor([&] { return client->isSubscribed("private-x"); }));
  server.closeAll(4200);
  ASSERT_TRUE(waitFor([&] {
    // framesNamed(1, ...) counts frames on the second connection only.
    return server.connectionCount() == 2 && server.framesNamed(1, "pusher:subscribe").size() == 1;
  }));
  ASSERT_EQ(http.requestCount(), 2);
  // The second signature request names the new connection's socket id, not the first one's.
  EXPECT_TRUE(http.requests()[1].body.contains(
      QUrl::toPercentEncoding(server.connection(1).socketId)));
}

}  // namespace
}  // namespace qorvel::pusher
