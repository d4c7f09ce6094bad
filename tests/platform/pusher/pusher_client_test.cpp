/*
 * Checks PusherClient's connection lifecycle against a FakePusherServer. It covers reading the
 * handshake, delivering and filtering events, subscription bookkeeping, ping and pong, close-code
 * handling and reconnection waits. The fixture builds a client from options, usually
 * fastOptions(server), and attaches the Recorder before open() so no early signal is missed. The
 * recorder's counters and lists, together with the server's per-connection frame log, are what the
 * tests check. Several tests subscribe a marker channel as a barrier: once it is confirmed, frames
 * sent earlier have been handled.
 */
#include "tests/platform/pusher/pusher_test_rig.h"

#include "platform/json/bounded_json.h"

#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace qorvel::pusher {
namespace {

using namespace testing;
using test::FakePusherServer;

class PusherClientTest : public ::testing::Test {
 protected:
  void start(PusherOptions options) {
    client = std::make_unique<PusherClient>(std::move(options));
    recorder.attach(*client);
    // The recorder must be attached before open, or the first stateChanged and established signals
    // would be lost.
    client->open();
  }
  void startConnected(PusherOptions options) {
    start(std::move(options));
    ASSERT_TRUE(waitFor([&] { return client->state() == PusherClient::State::connected; }));
  }
  void subscribeAndWait(const QString& channel) {
    client->subscribe(channel);
    ASSERT_TRUE(waitFor([&] { return client->isSubscribed(channel); }));
  }

  FakePusherServer server;
  std::unique_ptr<PusherClient> client;
  Recorder recorder;
};

TEST_F(PusherClientTest, ReadsTheHandshake) {
  server.setActivityTimeout(7);
  startConnected(fastOptions(server));
  EXPECT_EQ(client->socketId(), server.connection(0).socketId);
  // The announced activity timeout of 7 is read as seconds.
  EXPECT_EQ(client->activityTimeout(), 7s);
  // The client names protocol 7 in the connect URL's query.
  EXPECT_EQ(QUrlQuery(server.connection(0).requestUrl).queryItemValue("protocol"), "7");
  EXPECT_EQ(recorder.established, 1);
  EXPECT_EQ(recorder.reconnects, 0);
}

TEST_F(PusherClientTest, ClosedWhileItStartsConnectingItOpensNoSocket) {
  client = std::make_unique<PusherClient>(fastOptions(server));
  // The slot runs synchronously inside open(), so close() lands before any socket is opened.
  QObject::connect(client.get(), &PusherClient::stateChanged, client.get(),
                   [this](PusherClient::State state) {
                     if (state == PusherClient::State::connecting) client->close();
                   });
  client->open();
  EXPECT_EQ(client->state(), PusherClient::State::disconnected);
  // 300 ms gives any stray socket time to reach the server before the count is checked.
  QTest::qWait(300);
  EXPECT_EQ(server.connectionCount(), 0);
  EXPECT_EQ(client->state(), PusherClient::State::disconnected);
}

TEST_F(PusherClientTest, UsesTheDefaultActivityTimeoutWhenNoneIsAnnounced) {
  server.setActivityTimeout(std::nullopt);
  auto options = fastOptions(server);
  options.defaultActivityTimeout = 30s;
  startConnected(options);
  EXPECT_EQ(client->activityTimeout(), 30s);
}

TEST_F(PusherClientTest, AnAnnouncedActivityTimeoutIsHeldToAnHour) {
  // Past about 24 days QTimer's milliseconds overflow: no ping, or a ping storm.
  const std::pair<int, std::chrono::seconds> cases[] = {
      {120, 120s}, {3600, 3600s}, {3601, 3600s}, {2147484, 3600s}, {4294968, 3600s}};
  for (const auto& [announced, used] : cases) {
    server.setActivityTimeout(announced);
    startConnected(fastOptions(server));
    EXPECT_EQ(client->activityTimeout(), used) << announced;
    // Each case needs a fresh client reading a new handshake, while the same server is reused.
    client.reset();
  }
}

TEST_F(PusherClientTest, DeliversServerEventsOfSubscribedChannelsDecoded) {
  startConnected(fastOptions(server));
  subscribeAndWait("chat");
  // Data sent as JSON text and data sent as an object both arrive as decoded JSON.
  server.sendEvent("chat", "message.sent", {{"id", "1"}});                    // JSON text
  server.sendEvent("chat", "message.sent", {{"id", "2"}}, /*asText=*/false);  // object
  // Client events and events of unsubscribed channels are not delivered, so only four entries
  // appear.
  server.sendEvent("chat", "client-typing", {{"id", "x"}});                   // from a client
  server.sendFrame({{"event", "message.sent"}, {"channel", "other"}, {"data", "{}"}});
  server.sendEvent("chat", "done", Json::object());
  ASSERT_TRUE(waitFor([&] { return recorder.events.contains("chat/done"); }));
  // The subscription_succeeded event takes index 0, which is why the payloads are checked at
  // indices 1 and 2.
  EXPECT_EQ(recorder.events, QStringList({"chat/pusher:subscription_succeeded", "chat/message.sent",
                                          "chat/message.sent", "chat/done"}));
  EXPECT_EQ(recorder.data[1], Json({{"id", "1"}}));
  EXPECT_EQ(recorder.data[2], Json({{"id", "2"}}));
}

TEST_F(PusherClientTest, UnsubscribeTellsTheServerAndStopsEvents) {
  startConnected(fastOptions(server));
  subscribeAndWait("chat");
  client->unsubscribe("chat");
  ASSERT_TRUE(waitFor([&] { return server.framesNamed("pusher:unsubscribe").size() == 1; }));
  EXPECT_EQ(server.framesNamed("pusher:unsubscribe")[0]["data"], Json({{"channel", "chat"}}));
  EXPECT_FALSE(client->isSubscribed("chat"));
  server.sendFrame({{"event", "late"}, {"channel", "chat"}, {"data", "{}"}});
  // The marker round trip ensures the late frame was handled, and its absence is therefore
  // meaningful.
  subscribeAndWait("marker");
  EXPECT_FALSE(recorder.events.contains("chat/late"));
}

TEST_F(PusherClientTest, AMessagePastTheBoundIsRefusedAndTheConnectionRenewed) {
  startConnected(fastOptions(server));
  subscribeAndWait("chat");
  // A payload of kMaxBytes characters plus its JSON quoting and envelope exceeds the bound.
  server.sendEvent("chat", "huge", Json(std::string(boundedjson::kMaxBytes, 'x')));
  ASSERT_TRUE(waitFor([&] {
    return server.connectionCount() >= 2 && server.lastConnection().channels.contains("chat") &&
           client->state() == PusherClient::State::connected;
  }));
  server.sendEvent("chat", "small", Json{{"n", 1}});
  ASSERT_TRUE(waitFor([&] { return recorder.events.contains("chat/small"); }));
  EXPECT_FALSE(recorder.events.contains("chat/huge"));
  // The client closed the first socket itself, then reconnected and resubscribed chat.
  EXPECT_EQ(server.connection(0).socket, nullptr);
  EXPECT_GE(recorder.reconnects, 1);
}

TEST_F(PusherClientTest, SubscribingTwiceSendsOneRequest) {
  startConnected(fastOptions(server));
  client->subscribe("chat");
  client->subscribe("chat");
  ASSERT_TRUE(waitFor([&] { return client->isSubscribed("chat"); }));
  client->subscribe("chat");
  subscribeAndWait("marker");
  // Two subscribes before confirmation and one after yield a single chat frame; the marker's frame
  // makes 2.
  EXPECT_EQ(server.framesNamed("pusher:subscribe").size(), 2);
}

TEST_F(PusherClientTest, PingsAfterSilenceAndStaysOnWhilePongsCome) {
  auto options = fastOptions(server);
  // 30 ms of silence triggers each ping, and the long pong timeout keeps answered pings from
  // causing a reconnect.
  options.activityTimeoutOverride = 30ms;
  options.pongTimeout = 5s;
  startConnected(options);
  ASSERT_TRUE(waitFor([&] { return server.framesNamed("pusher:ping").size() >= 3; }));
  EXPECT_EQ(server.connectionCount(), 1);
  EXPECT_TRUE(recorder.connectionErrors.empty());
}

TEST_F(PusherClientTest, ReconnectsAndResubscribesWhenNoPongComes) {
  server.setAnswerPings(false);
  auto options = fastOptions(server);
  options.activityTimeoutOverride = 30ms;
  options.pongTimeout = 30ms;
  startConnected(options);
  subscribeAndWait("chat");
  // The first ping goes unanswered; after the 30 ms pong timeout the client drops the connection,
  // reconnects, and subscribes chat on connection 1.
  ASSERT_TRUE(waitFor([&] { return server.framesNamed(0, "pusher:ping").size() == 1; }));
  ASSERT_TRUE(waitFor([&] {
    return server.connectionCount() >= 2 && server.framesNamed(1, "pusher:subscribe").size() == 1;
  }));
  ASSERT_FALSE(recorder.connectionErrors.empty());
  EXPECT_EQ(recorder.connectionErrors[0].kind, PusherError::Kind::timeout);
  EXPECT_GE(recorder.reconnects, 1);
  EXPECT_EQ(server.connection(0).socket, nullptr);  // the silent socket was closed
}

TEST_F(PusherClientTest, AnswersTheServersPing) {
  startConnected(fastOptions(server));
  server.sendFrame({{"event", "pusher:ping"}, {"data", "{}"}});
  EXPECT_TRUE(waitFor([&] { return server.framesNamed("pusher:pong").size() == 1; }));
}

struct CloseRow {
  int code;
  bool reconnects;
  std::chrono::milliseconds reconnectDelay;
};

class PusherCloseCodeTest : public PusherClientTest,
                            public ::testing::WithParamInterface<CloseRow> {};

TEST_P(PusherCloseCodeTest, FollowsTheCodeRange) {
  const CloseRow row = GetParam();
  auto options = fastOptions(server);
  options.reconnectDelay = row.reconnectDelay;
  // The cap is kept at least 40 ms, and never below the row's base delay.
  options.maxReconnectDelay = std::max(row.reconnectDelay, 40ms);
  startConnected(options);
  subscribeAndWait("chat");
  server.closeAll(row.code, "bye");
  ASSERT_TRUE(waitFor([&] { return !recorder.connectionErrors.empty(); }));
  EXPECT_EQ(recorder.connectionErrors[0].code, row.code);
  if (row.reconnects) {
    ASSERT_TRUE(waitFor([&] {
      return client->state() == PusherClient::State::connected && server.connectionCount() == 2;
    }));
    EXPECT_TRUE(waitFor([&] { return client->isSubscribed("chat"); }));
    EXPECT_EQ(recorder.reconnects, 1);
  } else {
    EXPECT_EQ(client->state(), PusherClient::State::failed);
    EXPECT_EQ(recorder.connectionErrors[0].kind, PusherError::Kind::refused);
    EXPECT_FALSE(client->reconnectPending());
    // After a refusal, an explicit reconnect() schedules nothing.
    client->reconnect();
    EXPECT_FALSE(client->reconnectPending());
  }
}

// A 4200 close reconnects although the usual delay is a minute: it must be at once.
INSTANTIATE_TEST_SUITE_P(Ranges, PusherCloseCodeTest,
                         ::testing::Values(CloseRow{4000, false, 10ms}, CloseRow{4001, false, 10ms},
                                           CloseRow{4099, false, 10ms}, CloseRow{4100, true, 10ms},
                                           CloseRow{4199, true, 10ms},
                                           CloseRow{4200, true, 60000ms},
                                           CloseRow{4299, true, 60000ms},
                                           CloseRow{1000, true, 10ms}, CloseRow{4300, true, 10ms}),
                         [](const auto& info) { return "Code" + std::to_string(info.param.code); });

TEST_F(PusherClientTest, PusherErrorCodeDecidesWhenTheCloseCarriesNone) {
  startConnected(fastOptions(server));
  // The error code 4001 lies in the refusal range. It is remembered, so the later plain 1000
  // close, which alone would reconnect, ends in failed.
  server.sendFrame({{"event", "pusher:error"},
                    {"data", {{"message", "Application does not exist"}, {"code", 4001}}}});
  ASSERT_TRUE(waitFor([&] { return !recorder.connectionErrors.empty(); }));
  EXPECT_EQ(recorder.connectionErrors[0].kind, PusherError::Kind::protocol);
  EXPECT_EQ(recorder.connectionErrors[0].message, "Application does not exist");
  server.closeAll(1000);
  ASSERT_TRUE(waitFor([&] { return client->state() == PusherClient::State::failed; }));
  EXPECT_FALSE(client->reconnectPending());
}

TEST_F(PusherClientTest, LostConnectionReconnectsOnceThoughAskedOften) {
  auto options = fastOptions(server);
  options.reconnectDelay = 50ms;
  startConnected(options);
  server.abortAll();
  ASSERT_TRUE(waitFor([&] { return client->reconnectPending(); }));
  // Two extra requests while a reconnect is pending must not start more attempts: two connections
  // and one reconnect in total.
  client->reconnect();
  client->reconnect();
  ASSERT_TRUE(waitFor([&] { return client->state() == PusherClient::State::connected; }));
  EXPECT_EQ(server.connectionCount(), 2);
  EXPECT_EQ(recorder.established, 2);
  EXPECT_EQ(recorder.reconnects, 1);
}

TEST_F(PusherClientTest, RetriesWhenTheHandshakeNeverComes) {
  // Without a greeting the 30 ms handshake timeout fires, and the client retries on a new
  // connection.
  server.setGreetOnConnect(false);
  auto options = fastOptions(server);
  options.handshakeTimeout = 30ms;
  start(options);
  ASSERT_TRUE(waitFor([&] { return server.connectionCount() >= 2; }));
  ASSERT_FALSE(recorder.connectionErrors.empty());
  EXPECT_EQ(recorder.connectionErrors[0].kind, PusherError::Kind::timeout);
  EXPECT_EQ(recorder.established, 0);
}

TEST_F(PusherClientTest, UnreachableServerIsReportedAndRetried) {
  auto options = fastOptions(server);
  {
    // The scope ends before start, so the port is closed and connecting fails at the transport
    // level; two errors show the client retried.
    FakePusherServer gone;  // its port is free again once it is destroyed
    options.url.setPort(gone.port());
  }
  start(options);
  ASSERT_TRUE(waitFor([&] { return recorder.connectionErrors.size() >= 2; }));
  EXPECT_EQ(recorder.connectionErrors[0].kind, PusherError::Kind::transport);
}

// While the server stays away each attempt waits longer (jittered), so a long outage costs a
// few attempts, not one a second.
TEST_F(PusherClientTest, ReconnectionWaitsGrowWhileTheServerStaysAway) {
  // Held by unique_ptr so the server can be destroyed mid-test.
  auto away = std::make_unique<FakePusherServer>();
  auto options = fastOptions(*away);
  options.reconnectDelay = 20ms;
  options.maxReconnectDelay = 80ms;
  startConnected(options);
  std::vector<std::chrono::milliseconds> waits;
  QObject::connect(client.get(), &PusherClient::connectionError, client.get(),
                   [&](const PusherError&) { waits.push_back(client->reconnectDelay()); });
  away.reset();  // its port refuses every attempt from now on
  ASSERT_TRUE(waitFor([&] { return waits.size() >= 5; }));
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Attempts 0 to 4 must each fall within withinRetryWait's window for that attempt, given 20 ms
    // and 80 ms.
    EXPECT_TRUE(withinRetryWait(waits[attempt], attempt, 20ms, 80ms))
        << attempt << ": " << waits[attempt].count();
  }
}

TEST_F(PusherClientTest, AConnectionThatCameBackStartsFromTheFirstWait) {
  auto options = fastOptions(server);
  options.reconnectDelay = 20ms;
  options.maxReconnectDelay = 80ms;
  startConnected(options);
  std::vector<std::chrono::milliseconds> waits;
  QObject::connect(client.get(), &PusherClient::connectionError, client.get(),
                   [&](const PusherError&) { waits.push_back(client->reconnectDelay()); });
  for (int round = 1; round <= 3; ++round) {
    server.abortAll();
    ASSERT_TRUE(waitFor([&] {
      return client->state() == PusherClient::State::connected &&
             server.connectionCount() == round + 1;
    }));
  }
  ASSERT_EQ(waits.size(), 3u);
  // Each abort follows a successful reconnection, so every wait uses the attempt-0 window rather
  // than growing.
  for (const auto wait : waits) EXPECT_TRUE(withinRetryWait(wait, 0, 20ms, 80ms)) << wait.count();
}

TEST_F(PusherClientTest, CloseEndsTheConnectionForGood) {
  startConnected(fastOptions(server));
  client->close();
  EXPECT_EQ(client->state(), PusherClient::State::disconnected);
  ASSERT_TRUE(waitFor([&] { return server.openConnectionCount() == 0; }));
  EXPECT_FALSE(client->reconnectPending());
  // A deliberate close reports no connection error and schedules no reconnect.
  EXPECT_TRUE(recorder.connectionErrors.empty());
}

}  // namespace
}  // namespace qorvel::pusher
