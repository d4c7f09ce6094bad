/*
 * Tests AppRouter against AuthFixture's fake server and in-memory token store. Routing follows
 * auth state: the app starts at /loading, a failed restore goes to /auth with the previous
 * location as a redirect, and signing in goes back through the gate. Channel and settings pages
 * are built into a RouterView, and their back buttons lead to /channels.
 */
#include "shell/router/app_router.h"

#include "core/navigation/page_router.h"
#include "features/chat/text_channel_screen.h"
#include "features/profile/settings_screen.h"
#include "features/room/room_screen.h"
#include "platform/router/router_view.h"
#include "tests/app/support/auth_fixture.h"

#include <QAbstractButton>

namespace qorvel::test {
namespace {

using testing::awaitTask;

// Adds the page router override to the fixture's container, so routerProvider yields the app's
// router.
class AppRouterTest : public AuthFixture {
 protected:
  std::vector<state::Override> extraOverrides() override { return {pageRouterOverride()}; }
  // Each call reads the provider from the container; the first read builds the router.
  router::Router& router() { return *container->read(routerProvider); }
  // Scripts a successful login reply, then submits credentials and waits for the controller's
  // task. The sign-in state change then drives the router.
  void signInOk() {
    server.on("POST", "/api/v1/auth/login",
              ScriptedReply::json({{"data", {{"token", "t-1"}, {"user", userJson("u1", "Ann")}}}}));
    ASSERT_TRUE(awaitTask(controller().submit("Ann", "pw", false)));
  }
};

TEST_F(AppRouterTest, StartsAtLoadingThenAsksForSignInAndComesBackThroughLoading) {
  EXPECT_EQ(router().location(), "/loading");
  restore();
  // The redirect holds the percent-encoded location the user was on, here /loading.
  EXPECT_EQ(router().location(), "/auth?redirect=%2Floading");
  signInOk();
  EXPECT_EQ(router().location(), "/channels");
}

TEST_F(AppRouterTest, AStartWithAValidTokenGoesToTheChannels) {
  // A stored token plus a /me reply lets restore() end signed in without the sign-in page.
  store->token = QStringLiteral("stored");
  server.on("GET", "/api/v1/me", ScriptedReply::json({{"data", userJson("u1", "Ann")}}));
  // Builds the router while auth is still loading, so it sees the change from loading to signed
  // in.
  router();
  restore();
  EXPECT_EQ(router().location(), "/channels");
}

TEST_F(AppRouterTest, ADeepLinkWaitsForSignInAndReturns) {
  restore();
  // When signed out, the gate turns the deep link into a sign-in redirect; after sign-in the same
  // path and query come back.
  router().go("/channels/42?x=1");
  EXPECT_EQ(router().location(), "/auth?redirect=%2Fchannels%2F42%3Fx%3D1");
  signInOk();
  EXPECT_EQ(router().location(), "/channels/42?x=1");
  // Coming back from sign-in leaves /channels under the deep link, so going back lands in the
  // workspace.
  EXPECT_EQ(router().stack().front().state.location, "/channels");
}

TEST_F(AppRouterTest, AnInviteStaysOpenWhileSignedOut) {
  restore();
  router().go("/join/ABCD");
  EXPECT_EQ(router().location(), "/join/ABCD");
}

// With no extra, channel 42 opens a RoomScreen for a voice channel. A Channel passed as std::any
// extra with type "text" opens a TextChannelScreen for that channel instead.
TEST_F(AppRouterTest, AChannelPageShowsTheRoomOrTheTextScreen) {
  store->token = QStringLiteral("stored");
  server.on("GET", "/api/v1/me", ScriptedReply::json({{"data", userJson("u1", "Ann")}}));
  restore();
  router::RouterView view(&router());

  router().go("/channels/42");
  auto* room = qobject_cast<RoomScreen*>(view.currentWidget());
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->channel().id, "42");
  EXPECT_EQ(room->channel().name, "语音频道");
  EXPECT_EQ(room->channel().type, "voice");

  Channel text;
  text.id = QStringLiteral("7");
  text.name = QStringLiteral("闲聊");
  text.type = QStringLiteral("text");
  router().go("/channels/7", std::any(text));
  auto* chat = qobject_cast<TextChannelScreen*>(view.currentWidget());
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->channel().name, "闲聊");
  // A page of its own: its back button returns to the workspace.
  ASSERT_FALSE(chat->backButton()->isHidden());
  EXPECT_EQ(chat->backButton()->toolTip(), "返回");
  chat->backButton()->click();
  EXPECT_EQ(router().location(), "/channels");
}

TEST_F(AppRouterTest, TheSettingsPageGoesBackToWhatItWasOpenedOver) {
  store->token = QStringLiteral("stored");
  server.on("GET", "/api/v1/me", ScriptedReply::json({{"data", userJson("u1", "Ann")}}));
  restore();
  router::RouterView view(&router());
  ASSERT_EQ(router().location(), "/channels");
  // push() stacks settings over /channels, so back pops to it. go() below replaces the stack, and
  // back still ends at /channels.
  router().push("/settings/profile");
  auto* settings = qobject_cast<SettingsScreen*>(view.currentWidget());
  ASSERT_NE(settings, nullptr);
  ASSERT_FALSE(settings->backButton()->isHidden());
  EXPECT_EQ(settings->backButton()->toolTip(), "返回");
  settings->backButton()->click();
  EXPECT_EQ(router().location(), "/channels");

  // Opened alone (nothing under it), back goes to the channels.
  router().go("/settings");
  settings = qobject_cast<SettingsScreen*>(view.currentWidget());
  ASSERT_NE(settings, nullptr);
  settings->backButton()->click();
  EXPECT_EQ(router().location(), "/channels");
}

// Only the bare root is rewritten to /loading; any other path is kept as given.
TEST(InitialLocation, TheDesktopRootStartsAtLoading) {
  EXPECT_EQ(initialLocation("/"), "/loading");
  EXPECT_EQ(initialLocation("/settings"), "/settings");
}

}  // namespace
}  // namespace qorvel::test
