/*
 * Builds a gtest fixture whose state container replaces the API session, REST client, sign-in,
 * realtime endpoints and channel list with fixed values or loopback fakes, while the text channel
 * controller and everything behind it stay real. The constructor builds the container from the
 * override list and then scripts the broadcast authorization reply. Tests add routes with
 * serveChannel and scriptMessages, wait on the fake socket with waitSubscribed, and count recorded
 * requests with requestsTo. Because http and pusher are declared before container, they already
 * exist when the override lambdas read their URLs and capture this.
 */
#pragma once

#include "core/api/api_providers.h"
#include "core/auth/auth_controller.h"
#include "core/realtime/realtime_endpoints_provider.h"
#include "features/channels/channels_provider.h"
#include "features/chat/text_channel_controller.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/fake_pusher_server.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace qorvel::test {

// Signed in as "Ann" (id "u1") without restoring anything.
class SignedInAsAnn : public AuthController {
 public:
  // Returns the same fixed signed-in state on every build, and its user carries only an id and a
  // nickname.
  AuthState build() override {
    AuthState s;
    s.status = AuthStatus::signedIn;
    AppUser user;
    user.id = "u1";
    user.nickname = "Ann";
    s.user = user;
    return s;
  }
};

// A signed-in container whose REST client and realtime socket talk to loopback fakes; the
// text channel controller and everything behind it are the real ones.
class TextChannelFixture : public ::testing::Test {
 protected:
  // `extra` puts in place what a suite needs beyond the API, the socket and sign-in.
  explicit TextChannelFixture(std::vector<state::Override> extra = {})
      : container(overrides(std::move(extra))) {
    // The realtime endpoints below point their authorization URL here, so every private channel
    // subscription gets this fixed auth value from the fake server.
    http.on("POST", "/broadcasting/auth", ScriptedReply::json({{"auth", "test-key:sig"}}));
  }

  // Spins the Qt event loop until the condition holds or the timeout passes, so queued replies and
  // socket events are handled while waiting; it returns false on timeout.
  static bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
    return QTest::qWaitFor(condition, timeoutMs);
  }

  // The channel has no pins and takes read markers.
  void serveChannel(const QString& channel) {
    const QByteArray base = "/api/v1/channels/" + channel.toUtf8();
    // An empty data array means the channel has no pinned messages.
    http.on("GET", base + "/messages/pinned", ScriptedReply::json({{"data", Json::array()}}));
    http.on("PUT", base + "/read", ScriptedReply::empty());
  }

  // Oldest first; the server sends newest first.
  void scriptMessages(const QString& channel, const std::vector<Json>& oldestFirst,
                      std::optional<QString> cursor = std::nullopt,
                      std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
    Json data = Json::array();
    // Reverses the rows, so {m1, m2, m3} is served as [m3, m2, m1], the newest-first order the
    // server uses.
    for (auto it = oldestFirst.crbegin(); it != oldestFirst.crend(); ++it) data.push_back(*it);
    Json body{{"data", data}};
    // The next_cursor key is added only when a cursor is given; otherwise the body carries no such
    // key.
    if (cursor) body["next_cursor"] = cursor->toStdString();
    // The delay keeps the page request in flight, so a test can act before it is answered.
    http.on("GET", "/api/v1/channels/" + channel.toUtf8() + "/messages",
            ScriptedReply::json(body).withDelay(delay));
  }

  void waitSubscribed(const QString& channel) {
    // ASSERT_TRUE inside a void helper returns only from the helper, so the calling test keeps
    // running unless it checks for a fatal failure. Only the latest connection is checked, so a
    // subscription made on an earlier, dropped connection does not count.
    ASSERT_TRUE(waitFor([&] {
      return pusher.connectionCount() > 0 &&
             pusher.lastConnection().channels.contains("private-channels." + channel);
    }));
  }

  int requestsTo(const QByteArray& verb, const QString& path) const {
    int n = 0;
    // A request counts only when both its verb and its path match exactly.
    for (const auto& r : http.requests()) n += (r.verb == verb && r.path == path) ? 1 : 0;
    return n;
  }

  // notifier gives the controller to call methods on, while read returns a copy of the state that
  // does not follow later changes.
  TextChannelController& controller() { return container.notifier(textChannelProvider); }
  TextChannelState state() { return container.read(textChannelProvider); }

  FakeHttpServer http;
  FakePusherServer pusher;
  // Every build of the channel list, the first one included.
  int channelListFetches = 0;
  // Declared after http and pusher, because its overrides read their URLs while it is being
  // constructed.
  state::Container container;

 private:
  std::vector<state::Override> overrides(std::vector<state::Override> extra) {
    using namespace std::chrono_literals;
    std::vector<state::Override> all{
        apiSessionProvider.overrideWith([](state::Ref&) {
          // Uses a fixed session token "tok", the same one the client's token getter returns.
          auto session = std::make_shared<ApiSession>();
          session->token = "tok";
          return session;
        }),
        apiClientProvider.overrideWith([this](state::Ref&) {
          // The token getter always yields "tok", the second callback ignores its argument, and
          // requests go to the fake server under /api/v1.
          return std::make_shared<ApiClient>([] { return std::optional<QString>("tok"); },
                                             [](const QString&) {},
                                             http.url("/api/v1").toString());
        }),
        authProvider.overrideWith([] { return std::make_unique<SignedInAsAnn>(); }),
        realtimeEndpointsProvider.overrideWithValue(ChatRealtimeClient::Endpoints{
            .socketUrl = QUrl(pusher.origin().toString() + "/app/test-key"),
            .authorizationUrl = http.url("/broadcasting/auth"),
            .reconnectDelay = 10ms}),
        channelsProvider.overrideWith([this](state::Ref) -> QCoro::Task<QList<Channel>> {
          // Counts each build and returns no channels, so tests can check how often the list is
          // refetched.
          ++channelListFetches;
          co_return QList<Channel>{};
        }),
    };
    // The suite's extra overrides are appended after the base ones.
    for (auto& override : extra) all.push_back(std::move(override));
    return all;
  }
};

}  // namespace qorvel::test
