/*
 * Tests the auth controller through AuthFixture, which supplies a fake token store, a scripted
 * HTTP server and a provider container. Most tests first restore the session, then script replies
 * on the server by method and path. They then check three things: the auth state, the token kept
 * in the store and the token held by the API session. The cases cover restoring with or without a
 * stored token, sign-in and registration, store reads and writes that fail or never answer,
 * sign-out, nickname changes, and a ban reply that signs the user out.
 */
#include "tests/app/support/auth_fixture.h"

#include "features/room/voice_room_controller.h"

namespace qorvel::test {
namespace {

using testing::awaitTask;

// The empty subclass gives these tests their own suite name over the shared fixture.
class AuthControllerTest : public AuthFixture {};

TEST_F(AuthControllerTest, StartsLoading) {
  // Before restore runs, the state is loading and no request is under way.
  EXPECT_EQ(auth().status, AuthStatus::loading);
  EXPECT_FALSE(auth().busy);
}

TEST_F(AuthControllerTest, RestoreWithoutATokenSignsOutWithoutAsking) {
  restore();
  EXPECT_EQ(auth().status, AuthStatus::signedOut);
  EXPECT_FALSE(auth().error.has_value());
  // No request means a missing token skips the /me check entirely.
  EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(AuthControllerTest, AStoredEmptyTokenCountsAsNone) {
  // An empty string is stored rather than nullopt, and it must take the same path as no token.
  store->token = QString();
  restore();
  EXPECT_EQ(auth().status, AuthStatus::signedOut);
  EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(AuthControllerTest, AnUnreadableStoreCountsAsNoToken) {
  store->failRead = true;
  restore();
  EXPECT_EQ(auth().status, AuthStatus::signedOut);
}

TEST_F(AuthControllerTest, RestoreWithAValidTokenSignsIn) {
  store->token = QStringLiteral("stored");
  server.on("GET", "/api/v1/me", ScriptedReply::json({{"data", userJson("u1", "Ann")}}));
  restore();
  ASSERT_EQ(auth().status, AuthStatus::signedIn);
  EXPECT_EQ(auth().user->nickname, "Ann");
  // The stored token is sent as a Bearer authorization header.
  EXPECT_EQ(server.lastRequest().header("authorization"), "Bearer stored");
  EXPECT_EQ(session().token, "stored");
}

TEST_F(AuthControllerTest, AFailingMeForgetsTheTokenWhateverTheCause) {
  // There are three causes: an unauthorised reply, a server error and a dropped connection; each
  // must end signed out with the token removed everywhere.
  for (ScriptedReply reply : {ScriptedReply::json(401, {{"message", "未登录"}}),
                              ScriptedReply::json(500, {}), ScriptedReply::dropped()}) {
    // Each pass calls SetUp and TearDown itself, so every reply is tried from a fresh setup.
    SetUp();
    store->token = QStringLiteral("stored");
    server.on("GET", "/api/v1/me", reply);
    restore();
    EXPECT_EQ(auth().status, AuthStatus::signedOut);
    EXPECT_FALSE(auth().error.has_value());  // no failure text at start
    EXPECT_FALSE(store->token.has_value());
    EXPECT_FALSE(session().token.has_value());
    TearDown();
  }
}

TEST_F(AuthControllerTest, SubmitSignsInStoresTheTokenAndTrimsTheNickname) {
  restore();
  server.on("POST", "/api/v1/auth/login",
            ScriptedReply::json({{"data", {{"token", "t-1"}, {"user", userJson("u1", "Ann")}}}}));
  // The nickname is trimmed before it is sent, while the password goes out unchanged, as the next
  // two checks show.
  EXPECT_TRUE(
      awaitTask(controller().submit(QStringLiteral("  Ann "), QStringLiteral(" pw "), false)));
  EXPECT_EQ(server.lastRequest().json()["nickname"], "Ann");
  EXPECT_EQ(server.lastRequest().json()["password"], " pw ");
  ASSERT_EQ(auth().status, AuthStatus::signedIn);
  EXPECT_EQ(auth().user->id, "u1");
  EXPECT_FALSE(auth().busy);
  EXPECT_EQ(store->token, "t-1");
  EXPECT_EQ(session().token, "t-1");
}

TEST_F(AuthControllerTest, SubmitIsBusyWhileItRunsAndClearsTheLastError) {
  restore();
  server.on("POST", "/api/v1/auth/login", ScriptedReply::json(422, {{"message", "密码错误"}}));
  EXPECT_FALSE(awaitTask(controller().submit("Ann", "bad", false)));
  EXPECT_EQ(auth().error, "密码错误");
  // The second attempt is delayed by 200 ms, so busy and the cleared error can be seen before it
  // finishes.
  server.on("POST", "/api/v1/auth/login",
            ScriptedReply::json(422, {{"message", "密码错误"}})
                .withDelay(std::chrono::milliseconds(200)));
  auto running = controller().submit("Ann", "bad", false);
  // busy is already set, and the earlier error already cleared, right after submit returns and
  // before the task is awaited.
  EXPECT_TRUE(auth().busy);
  EXPECT_FALSE(auth().error.has_value());
  EXPECT_FALSE(awaitTask(std::move(running)));
}

TEST_F(AuthControllerTest, AFailedSubmitSignsOutWithTheFailureText) {
  restore();
  // A 202 reply that carries a message still counts as a failure, and its message becomes the
  // error text.
  server.on("POST", "/api/v1/auth/register", ScriptedReply::json(202, {{"message", "等待审核"}}));
  EXPECT_FALSE(awaitTask(controller().submit("Ann", "pw", true)));
  EXPECT_EQ(auth().status, AuthStatus::signedOut);
  EXPECT_EQ(auth().error, "等待审核");
  EXPECT_FALSE(auth().busy);
  EXPECT_FALSE(store->token.has_value());
}

TEST_F(AuthControllerTest, AFailingStoreWriteStillSignsInForThisRun) {
  restore();
  // The store write fails, yet sign-in succeeds; the token is kept only in the session for this
  // run.
  store->failWrite = true;
  server.on("POST", "/api/v1/auth/login",
            ScriptedReply::json({{"data", {{"token", "t-1"}, {"user", userJson("u1", "Ann")}}}}));
  EXPECT_TRUE(awaitTask(controller().submit("Ann", "pw", false)));
  EXPECT_EQ(auth().status, AuthStatus::signedIn);
  EXPECT_EQ(session().token, "t-1");
  EXPECT_FALSE(store->token.has_value());
}

TEST_F(AuthControllerTest, AKeyringThatNeverAnswersDelaysSignInOnlyByTheBound) {
  // With hang set, store calls never answer, so the stored token is never read.
  store->hang = true;
  store->token = QStringLiteral("never-read");
  restore();  // the unanswered read counts as no stored token
  EXPECT_EQ(auth().status, AuthStatus::signedOut);
  EXPECT_EQ(server.requestCount(), 0);

  server.on("POST", "/api/v1/auth/login",
            ScriptedReply::json({{"data", {{"token", "t-1"}, {"user", userJson("u1", "Ann")}}}}));
  // The 3000 ms limit bounds the test: submit must finish even though the store write never
  // answers.
  EXPECT_TRUE(awaitTask(controller().submit("Ann", "pw", false), 3000));
  EXPECT_EQ(auth().status, AuthStatus::signedIn);
  EXPECT_EQ(session().token, "t-1");  // in memory for this run
  // release lets the held store calls finish, and the wait makes sure none is still pending when
  // the test ends.
  store->release();
  EXPECT_TRUE(QTest::qWaitFor([&] { return store->hanging == 0; }));
}

TEST_F(AuthControllerTest, SignOutHappensEvenWhenLogoutFails) {
  store->token = QStringLiteral("stored");
  server.on("GET", "/api/v1/me", ScriptedReply::json({{"data", userJson("u1", "Ann")}}));
  restore();
  // Logout fails with 500, yet sign-out must still clear the state, the store and the session.
  server.on("POST", "/api/v1/auth/logout", ScriptedReply::json(500, {}));
  awaitTask(controller().signOut());
  EXPECT_EQ(server.lastRequest().header("authorization"),
            "Bearer stored");  // sent while the token was set
  EXPECT_EQ(auth().status, AuthStatus::signedOut);
  EXPECT_FALSE(auth().error.has_value());
  EXPECT_TRUE(auth().signedOutByUser);  // so the gate does not come back to the page
  EXPECT_FALSE(store->token.has_value());
  EXPECT_FALSE(session().token.has_value());
}

TEST_F(AuthControllerTest, NicknameChangeKeepsTheUserOnFailure) {
  store->token = QStringLiteral("stored");
  server.on("GET", "/api/v1/me", ScriptedReply::json({{"data", userJson("u1", "Ann")}}));
  restore();
  server.on("PATCH", "/api/v1/me", ScriptedReply::json({{"data", userJson("u1", "Bea")}}));
  EXPECT_TRUE(awaitTask(controller().updateNickname("Bea")));
  EXPECT_EQ(auth().user->nickname, "Bea");

  // A 422 on the rename keeps the user and the signed-in state and only sets the error.
  server.on("PATCH", "/api/v1/me", ScriptedReply::json(422, {{"message", "昵称已被占用"}}));
  EXPECT_FALSE(awaitTask(controller().updateNickname("Cid")));
  EXPECT_EQ(auth().status, AuthStatus::signedIn);
  EXPECT_EQ(auth().user->nickname, "Bea");
  EXPECT_EQ(auth().error, "昵称已被占用");
  EXPECT_FALSE(auth().busy);
}

TEST_F(AuthControllerTest, ABanWhileSignedInLeavesTheRoomAndSignsOutWithTheMessage) {
  store->token = QStringLiteral("stored");
  server.on("GET", "/api/v1/me", ScriptedReply::json({{"data", userJson("u1", "Ann")}}));
  restore();
  int voiceWrites = 0;
  // The listener counts every write of the voice room state, so the test can see that the ban
  // leaves the room.
  const auto voice =
      container->listen(voiceRoomProvider, [&](const VoiceRoomState&) { ++voiceWrites; });
  // A 403 with a message is treated as a ban; the test waits for signedOut, so sign-out may come
  // after the update task ends.
  server.on("PATCH", "/api/v1/me", ScriptedReply::json(403, {{"message", "账号已被封禁"}}));
  EXPECT_FALSE(awaitTask(controller().updateNickname("Bea")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return auth().status == AuthStatus::signedOut; }, 5000));
  EXPECT_EQ(auth().error, "账号已被封禁");
  // Leaving writes the idle state, also when no room was open.
  EXPECT_EQ(voiceWrites, 1);
  EXPECT_FALSE(store->token.has_value());
  EXPECT_FALSE(session().token.has_value());
}

TEST_F(AuthControllerTest, DisposalRemovesTheBanCallback) {
  controller();
  // The session is kept past the container so the test can see whether its ban callback is
  // removed.
  auto kept = container->read(apiSessionProvider);
  EXPECT_TRUE(static_cast<bool>(kept->onBanned));
  // Resetting the container disposes the controller, which must leave no ban callback on the
  // session it shared.
  container.reset();
  EXPECT_FALSE(static_cast<bool>(kept->onBanned));
}

}  // namespace
}  // namespace qorvel::test
