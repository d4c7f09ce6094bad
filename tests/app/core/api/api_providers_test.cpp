/*
 * Checks how the session and API client providers work together. The client is built once per
 * container, but it reads the session's token and ban callback each time it sends a request, not
 * when it is created. The fixture sets the API address through the environment, so every request
 * the client makes reaches the fake server.
 */
#include "core/api/api_providers.h"

#include "tests/app/core/api/api_test_fixture.h"

namespace qorvel::test {
namespace {

// Points the built-in API address at the fake server for the test's life.
class ApiProvidersTest : public ::testing::Test {
 protected:
  // Runs after both members are built but before any provider is read. The "/api/v1" suffix
  // matches the paths the server is scripted with.
  ApiProvidersTest() { qputenv("QORVEL_API_URL", (server.origin() + "/api/v1").toUtf8()); }
  // Removed on teardown so the fake server's address does not outlive this fixture.
  ~ApiProvidersTest() override { qunsetenv("QORVEL_API_URL"); }

  FakeHttpServer server;
  state::Container container;
};

TEST_F(ApiProvidersTest, ClientReadsTheSessionTokenAtEachRequest) {
  const auto session = container.read(apiSessionProvider);
  EXPECT_FALSE(session->token.has_value());
  EXPECT_FALSE(session->onBanned);
  const auto client = container.read(apiClientProvider);
  EXPECT_EQ(container.read(apiClientProvider), client);  // one client for the run
  server.on("POST", "/api/v1/auth/logout", ScriptedReply::empty(204));

  // The same client sends three logouts in turn: first with no token, then with "t1", then after
  // the token is cleared.
  qorvel::testing::awaitTask(client->logout());
  session->token = QStringLiteral("t1");
  qorvel::testing::awaitTask(client->logout());
  session->token = std::nullopt;  // signed out
  qorvel::testing::awaitTask(client->logout());

  ASSERT_EQ(server.requestCount(), 3);
  EXPECT_FALSE(server.requests()[0].hasHeader("authorization"));
  EXPECT_EQ(server.requests()[1].header("authorization"), "Bearer t1");
  EXPECT_FALSE(server.requests()[2].hasHeader("authorization"));
}

TEST_F(ApiProvidersTest, BanCallbackIsReadAtTheMomentOfTheBan) {
  const auto session = container.read(apiSessionProvider);
  const auto client = container.read(apiClientProvider);
  // A 403 reply carrying a message makes the call fail with TransportFailure, and the message
  // reaches onBanned if one is set.
  server.on("GET", "/api/v1/me", ScriptedReply::json(403, {{"message", "您已被封禁"}}));

  EXPECT_THROW(qorvel::testing::awaitTask(client->me()),
               TransportFailure);  // no callback set: no harm
  QStringList bans;
  session->onBanned = [&bans](const QString& message) { bans << message; };
  EXPECT_THROW(qorvel::testing::awaitTask(client->me()), TransportFailure);
  EXPECT_EQ(bans, QStringList{QStringLiteral("您已被封禁")});
}

}  // namespace
}  // namespace qorvel::test
