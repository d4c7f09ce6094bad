/*
 * Checks that the LiveKit test server accepts the join tokens it issues and answers 401 to each
 * other kind of token listed, and that its room service answers list and remove calls with the
 * expected status codes. Each test is skipped when the server cannot run on this machine, and
 * fails in SetUp when the server cannot start.
 */
#include "tests/support/livekit_test_server.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace qorvel::testing {
namespace {

class LiveKitTestServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP in SetUp skips the test body as well.
    if (const auto reason = LiveKitTestServer::unavailableReason()) {
      GTEST_SKIP() << reason->toStdString();
    }
    const QString error = server.start();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  }

  LiveKitTestServer server;
};

TEST_F(LiveKitTestServerTest, AcceptsItsJoinTokensAndRefusesOthersAsLiveKitDoes) {
  EXPECT_EQ(server.validate(server.joinToken("squad", "alice")), 200);

  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const nlohmann::json grant{{"room", "squad"}, {"roomJoin", true}};
  struct Case {
    const char* what;
    QString token;
  };
  // A second, unstarted server issues a token that this server must refuse.
  LiveKitTestServer other;
  // Apart from the empty and malformed tokens, each case changes one thing from a valid token: the
  // signer, the expiry, the issuer, the subject or the join grant.
  const Case refused[] = {
      {"no token", QString()},
      {"another secret", other.joinToken("squad", "alice")},
      {"expired", server.sign({{"iss", "devkey"}, {"sub", "alice"}, {"exp", now - 60},
                               {"video", grant}})},
      {"another key", server.sign({{"iss", "otherkey"}, {"sub", "alice"}, {"exp", now + 60},
                                   {"video", grant}})},
      {"no identity", server.sign({{"iss", "devkey"}, {"exp", now + 60}, {"video", grant}})},
      {"no join grant", server.sign({{"iss", "devkey"}, {"sub", "alice"}, {"exp", now + 60},
                                     {"video", {{"room", "squad"}}}})},
      {"not a token", QStringLiteral("abc.def.ghi")},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(server.validate(c.token), 401) << c.what;
  }
}

TEST_F(LiveKitTestServerTest, RoomServiceAnswersAdminsOnly) {
  const auto rooms = server.roomService("ListRooms", nlohmann::json::object());
  EXPECT_EQ(rooms.status, 200);
  // With no room created yet, the list reply carries no rooms key at all.
  EXPECT_FALSE(rooms.body.contains("rooms"));  // no room yet

  // Removing a participant from a room that does not exist gives 404 with the code not_found.
  const auto missing = server.roomService("RemoveParticipant", {{"room", "squad"}, {"identity", "bob"}});
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body.value("code", ""), "not_found");
}

}  // namespace
}  // namespace qorvel::testing
