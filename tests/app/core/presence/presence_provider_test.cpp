/*
 * Tests presenceServiceProvider inside the AuthFixture container. The service runs only while
 * signed in and sends one report when it starts. It also sends one when the shareActivityStatus
 * preference actually changes. The fixture scripts the presence and logout replies and collects
 * the bodies sent to the presence path in request order. Because stored preferences carry over
 * between tests, SetUp turns sharing back on before each one.
 */
#include "core/presence/presence_service.h"

#include "core/preferences/user_preferences_controller.h"
#include "tests/app/support/auth_fixture.h"

namespace qorvel::test {
namespace {

using testing::awaitTask;

const Json kNoActivity = {{"activity_type", nullptr}, {"activity_name", nullptr}};

class PresenceProvider : public AuthFixture {
 protected:
  void SetUp() override {
    AuthFixture::SetUp();
    server.on("PUT", "/api/v1/me/presence", ScriptedReply::empty(204));
    server.on("POST", "/api/v1/auth/logout", ScriptedReply::empty(204));
    setSharing(true);  // stored preferences outlive a test
  }
  void setSharing(bool on) {
    auto& preferences = container->notifier(userPreferencesProvider);
    // Value-initialized, so only shareActivityStatus is set and every other field keeps its
    // current value in copyWith.
    UserPreferences::Changes changes{};
    changes.shareActivityStatus = on;
    preferences.update(preferences.state().copyWith(changes));
  }
  void signIn() {
    server.on("POST", "/api/v1/auth/login",
              ScriptedReply::json({{"data", {{"token", "t-1"}, {"user", userJson("u1", "Ann")}}}}));
    ASSERT_TRUE(awaitTask(controller().submit("Ann", "pw", false)));
  }
  QList<Json> reports() const {
    QList<Json> found;
    for (const auto& request : server.requests())
      if (request.path == "/api/v1/me/presence") found << request.json();
    return found;
  }
  // Tests call this before or after signIn to choose when the service is made.
  PresenceService& service() { return *container->read(presenceServiceProvider); }
};

TEST_F(PresenceProvider, RunsExactlyWhileSignedIn) {
  restore();
  EXPECT_FALSE(service().running());
  signIn();
  EXPECT_TRUE(service().running());
  // Reported at once; without a host there is no activity to tell.
  ASSERT_TRUE(QTest::qWaitFor([&] { return reports().size() == 1; }));
  EXPECT_EQ(reports().at(0), kNoActivity);
  awaitTask(controller().signOut());
  EXPECT_FALSE(service().running());
}

TEST_F(PresenceProvider, AServiceMadeWhileSignedInStartsAtOnce) {
  restore();
  signIn();
  EXPECT_TRUE(service().running());
  EXPECT_TRUE(QTest::qWaitFor([&] { return reports().size() == 1; }));
}

TEST_F(PresenceProvider, TurningSharingOnOrOffReportsAtOnceOnlyWhenItChanges) {
  restore();
  // The service is created before sign-in, so it is already listening when the state changes.
  service();
  signIn();
  ASSERT_TRUE(QTest::qWaitFor([&] { return reports().size() == 1; }));
  setSharing(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return reports().size() == 2; }));
  EXPECT_EQ(reports().at(1), kNoActivity);
  // Setting the same value again and changing an unrelated preference must each send nothing; only
  // the switch back to true gives the third report.
  setSharing(false);  // no change
  auto& preferences = container->notifier(userPreferencesProvider);
  UserPreferences::Changes other{};
  other.closeHidesToTray = !preferences.state().closeHidesToTray;
  preferences.update(preferences.state().copyWith(other));
  setSharing(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return reports().size() == 3; }));
  // A short wait gives any extra report time to arrive before the count is checked.
  QTest::qWait(20);
  EXPECT_EQ(reports().size(), 3);
}

TEST_F(PresenceProvider, SharingChangesWhileSignedOutSendNothing) {
  restore();
  service();
  setSharing(false);
  setSharing(true);
  // The same grace period: with no sign-in, neither sharing change may send a report.
  QTest::qWait(20);
  EXPECT_TRUE(reports().isEmpty());
}

}  // namespace
}  // namespace qorvel::test
