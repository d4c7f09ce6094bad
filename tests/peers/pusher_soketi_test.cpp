/*
 * Exercises PusherClient against a real soketi server, which is started once for the suite, with a
 * local SigningAuthEndpoint signing private-channel subscriptions. Each test builds its own client
 * through connectClient. The client's signals append connection errors, subscription errors,
 * events and reconnects to fixture members, which waitFor polls while Qt events run. Events are
 * injected through soketi's signed HTTP API. Every test is skipped when node is missing.
 */
#include "signing_auth_endpoint.h"
#include "soketi_peer.h"
#include "soketi_rest.h"

#include "platform/pusher/pusher_client.h"
#include "platform/pusher/socket_url.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace qorvel::peers {
namespace {

using namespace std::chrono_literals;
using pusher::FrameData;
using pusher::Json;
using pusher::PusherClient;
using pusher::PusherError;

// Runs Qt events until the condition holds; returns false once the timeout, 10 s by default,
// passes.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000) {
  return QTest::qWaitFor(condition, timeoutMs);
}

// One soketi for the whole suite; each test makes its own client.
class PusherSoketiTest : public ::testing::Test {
 protected:
  // A start failure is kept in startError so each test reports it, rather than the suite setup
  // failing silently.
  static void SetUpTestSuite() {
    if (SoketiPeer::unavailableReason()) return;
    peer = new SoketiPeer();
    startError = peer->start();
  }
  static void TearDownTestSuite() {
    delete peer;
    peer = nullptr;
  }

  void SetUp() override {
    if (const auto reason = SoketiPeer::unavailableReason()) GTEST_SKIP() << reason->toStdString();
    ASSERT_TRUE(startError.isEmpty()) << startError.toStdString();
    // A test that stopped the server and could not restart it leaves pid 0; starting it again
    // keeps later tests independent.
    if (!peer->running()) {
      const QString error = peer->start();
      ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    // A fresh endpoint per test signs with the right secret again, since one test swaps the
    // secret.
    auth = std::make_unique<SigningAuthEndpoint>(peer->app().key, peer->app().secret.toUtf8());
  }

  void connectClient() {
    pusher::PusherOptions options;
    options.url = pusher::socketUrl(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(peer->port())),
                                    peer->app().key, "qorvel-peer-test", "1.0");
    options.auth.endpoint = auth->url();
    options.auth.bearerToken = "peer-token";
    // Short reconnect delays keep the shutdown test's reconnection within its wait.
    options.reconnectDelay = 100ms;
    options.maxReconnectDelay = 400ms;
    client = std::make_unique<PusherClient>(options);
    QObject::connect(client.get(), &PusherClient::connectionError,
                     [this](const PusherError& e) { connectionErrors.push_back(e); });
    QObject::connect(client.get(), &PusherClient::subscriptionError,
                     [this](const PusherError& e) { subscriptionErrors.push_back(e); });
    QObject::connect(client.get(), &PusherClient::channelEvent,
                     [this](const QString&, const QString& event, const FrameData& data) {
                       events.push_back({event, data.json()});
                     });
    QObject::connect(client.get(), &PusherClient::reconnected, [this] { ++reconnects; });
    client->open();
    ASSERT_TRUE(waitFor([&] { return client->state() == PusherClient::State::connected; }));
  }

  // Linear search over every recorded event by name, ignoring the channel.
  bool hasEvent(const QString& name) const {
    for (const auto& [event, data] : events) {
      if (event == name) return true;
    }
    return false;
  }

  static inline SoketiPeer* peer = nullptr;
  static inline QString startError;
  std::unique_ptr<SigningAuthEndpoint> auth;
  std::unique_ptr<PusherClient> client;
  std::vector<PusherError> connectionErrors;
  std::vector<PusherError> subscriptionErrors;
  std::vector<std::pair<QString, Json>> events;
  int reconnects = 0;
};

TEST_F(PusherSoketiTest, ConnectsAndLearnsItsSocketId) {
  connectClient();
  EXPECT_FALSE(client->socketId().isEmpty());
  EXPECT_TRUE(connectionErrors.empty());
}

TEST_F(PusherSoketiTest, SubscribesPrivatelyAndReceivesTriggeredEvents) {
  connectClient();
  client->subscribe("private-channels.7");
  ASSERT_TRUE(waitFor([&] { return client->isSubscribed("private-channels.7"); }));
  // The client sent the bearer token as the Authorization header of its auth request.
  EXPECT_EQ(auth->lastAuthorization(), "Bearer peer-token");

  // 200 means soketi accepted the signed trigger.
  ASSERT_EQ(triggerEvent(*peer, "private-channels.7", "message.sent",
                         {{"id", "m1"}, {"body", "你好"}}),
            200);
  ASSERT_TRUE(waitFor([&] { return hasEvent("message.sent"); }));
  const Json expected{{"id", "m1"}, {"body", "你好"}};
  // The data goes out as a JSON string and comes back equal as JSON, non-ASCII text included.
  EXPECT_EQ(events.back().second, expected);
  EXPECT_TRUE(subscriptionErrors.empty());
}

TEST_F(PusherSoketiTest, BadSignatureIsRefusedAndReported) {
  // Signing with the wrong secret makes soketi refuse the subscription.
  auth->signWith("not-the-secret");
  connectClient();
  client->subscribe("private-channels.7");
  ASSERT_TRUE(waitFor([&] { return !subscriptionErrors.empty(); }));
  EXPECT_EQ(subscriptionErrors[0].kind, PusherError::Kind::subscription);
  EXPECT_EQ(subscriptionErrors[0].channel, "private-channels.7");
  EXPECT_FALSE(client->isSubscribed("private-channels.7"));
}

TEST_F(PusherSoketiTest, ServerShutdownIsFollowedByReconnectionAndResubscription) {
  connectClient();
  client->subscribe("private-channels.9");
  ASSERT_TRUE(waitFor([&] { return client->isSubscribed("private-channels.9"); }));
  const QString firstSocket = client->socketId();

  const quint16 port = peer->port();
  peer->stop();  // soketi closes its sockets with 4200 "reconnect shortly"
  // A connection error shows that the client noticed the drop before the server comes back.
  ASSERT_TRUE(waitFor([&] { return !connectionErrors.empty(); }));
  // Restarting on the same port lets the client's unchanged URL reach the new server.
  const QString error = peer->start(port);
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();

  // The longer wait covers reconnect backoff plus the server's start.
  ASSERT_TRUE(waitFor([&] { return client->isSubscribed("private-channels.9"); }, 30000));
  // Exactly one reconnect, with a new socket id, and the channel was resubscribed without the test
  // asking.
  EXPECT_EQ(reconnects, 1);
  EXPECT_NE(client->socketId(), firstSocket);
  ASSERT_EQ(triggerEvent(*peer, "private-channels.9", "message.sent", {{"id", "after"}}), 200);
  EXPECT_TRUE(waitFor([&] { return hasEvent("message.sent"); }));
}

}  // namespace
}  // namespace qorvel::peers
