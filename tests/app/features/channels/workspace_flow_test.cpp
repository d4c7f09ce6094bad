/*
 * Runs the workspace end to end. A real sign-in against the fake server lands on the channels
 * route. The tests check what the content area shows for a stored pair, which community is chosen
 * without one, and how clicks on the rail and the pane change the selection and the opened
 * channel. kDen and kLoft are the server's community payloads. storePair() seeds preferences
 * before signInToWorkspace() builds the routed view.
 */
#include "core/announcements/announcement_providers.h"
#include "design_system/theme/app_motion.h"
#include "features/channels/channel_pane.h"
#include "features/channels/channels_screen.h"
#include "features/channels/server_rail.h"
#include "features/chat/text_channel_screen.h"
#include "features/channels/workspace_content_area.h"
#include "features/channels/workspace_controller.h"
#include "platform/router/router_view.h"
#include "shell/router/app_router.h"
#include "shell/router/channel_route.h"
#include "tests/app/features/channels/workspace_fixtures.h"
#include "tests/app/support/auth_fixture.h"

namespace qorvel::test {
namespace {

// Builds one entry of the server's community list reply, with the caller's role and channel array.
Json community(const char* id, const char* name, const char* role, Json channels) {
  return Json{{"id", id}, {"name", name}, {"role", role}, {"channels", std::move(channels)}};
}

// Den is owned and has text channel 11 and voice channel 12. Loft is a member community with one
// text channel, 21.
const Json kDen = community("c1", "Den", "owner",
                            Json::array({Json{{"id", "11"}, {"name", "闲聊"}, {"type", "text"}},
                                         Json{{"id", "12"}, {"name", "开黑"}, {"type", "voice"}}}));
const Json kLoft = community("c2", "Loft", "member", Json::array({Json{{"id", "21"}, {"name", "大厅"}, {"type", "text"}}}));

// Signed in through the real session against the fake server, with the app's routes.
class WorkspaceFlowTest : public AuthFixture {
 protected:
  ScratchPreferences scratch;
  std::unique_ptr<router::RouterView> view;

  // Preferences go to a scratch file. Announcements and the update check answer fixed empty
  // values, so they never touch the server.
  std::vector<state::Override> extraOverrides() override {
    return {scratch.override(), pageRouterOverride(), activeAnnouncementsProvider.overrideWithValue({}),
            updateCheckProvider.overrideWithValue(std::nullopt)};
  }
  void TearDown() override {
    view.reset();
    AuthFixture::TearDown();
  }
  // The stored token and the /me reply let restore() resume the session. width is the window
  // width, and the sign-in must end on the /channels route.
  void signInToWorkspace(int width) {
    store->token = QStringLiteral("stored");
    server.on("GET", "/api/v1/me", ScriptedReply::json({{"data", userJson("u1", "Ann")}}));
    view = std::make_unique<router::RouterView>(container->read(routerProvider).get());
    view->resize(width, 760);
    view->show();
    restore();
    ASSERT_EQ(container->read(routerProvider)->location(), "/channels");
  }
  ChannelsScreen* workspaceScreen() { return qobject_cast<ChannelsScreen*>(view->currentWidget()); }
  void storePair(const char* communityId, const char* channelId) {
    auto& prefs = container->notifier(userPreferencesProvider);
    UserPreferences::Changes changes;
    changes.lastCommunityId = QString::fromUtf8(communityId);
    changes.lastChannelId = QString::fromUtf8(channelId);
    prefs.update(prefs.state().copyWith(changes));
  }
};

TEST_F(WorkspaceFlowTest, ShowsTheStoredChannelAndKeepsTheListWhileRefreshing) {
  server.on("GET", "/api/v1/communities", ScriptedReply::json({{"data", Json::array({kDen})}}));
  storePair("c1", "12");
  signInToWorkspace(1300);
  ChannelsScreen* screen = workspaceScreen();
  ASSERT_NE(screen, nullptr);
  WorkspaceContentArea* content = screen->contentArea();
  // The stored channel, voice channel 12, comes up as a preview.
  ASSERT_TRUE(QTest::qWaitFor([&] { return content->identity() == "preview-12"; }, 5000));
  // The route hook answers from the workspace's list.
  ASSERT_TRUE(findLoadedChannel(*container, QStringLiteral("11")));
  EXPECT_EQ(findLoadedChannel(*container, QStringLiteral("11"))->type, "text");

  // The next list reply is held on the server, so the refresh stays pending until releaseHeld().
  server.on("GET", "/api/v1/communities", ScriptedReply::json({{"data", Json::array({kDen, kLoft})}}).held());
  bool done = false;
  [](WorkspaceController& w, bool& d) -> QCoro::Task<void> {
    co_await w.refreshChannels();
    d = true;
  }(screen->workspace(), done);
  // While the request is held, the old one-community list and the preview of 12 are still shown.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() == 1; }, 5000));
  EXPECT_EQ(screen->workspace().communities().size(), 1);
  EXPECT_EQ(content->identity(), "preview-12");
  server.releaseHeld();
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
  // The new list adds Loft, and the content area keeps the same preview.
  EXPECT_EQ(screen->workspace().communities().size(), 2);
  EXPECT_EQ(content->identity(), "preview-12");
}

TEST_F(WorkspaceFlowTest, WithoutAStoredChannelShowsTheCommunityLanding) {
  // The server lists Loft before Den.
  server.on("GET", "/api/v1/communities", ScriptedReply::json({{"data", Json::array({kLoft, kDen})}}));
  signInToWorkspace(1300);
  ChannelsScreen* screen = workspaceScreen();
  ASSERT_NE(screen, nullptr);
  // The owned community comes first and is stored as the last one.
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->contentArea()->identity() == "landing-c1"; }, 5000));
  // The landing shows no channel, so only the community half of the pair is stored.
  EXPECT_EQ(container->read(userPreferencesProvider).lastCommunityId, QStringLiteral("c1"));
  EXPECT_FALSE(container->read(userPreferencesProvider).lastChannelId);
}

TEST_F(WorkspaceFlowTest, TheRailSelectsACommunityAndThePaneOpensItsTextChannel) {
  // With motion off, the clicks take effect without waiting on animations. Motion is switched back
  // on at the end.
  AppMotion::setEnabled(false);
  server.on("GET", "/api/v1/communities", ScriptedReply::json({{"data", Json::array({kDen, kLoft})}}));
  signInToWorkspace(1300);
  ChannelsScreen* screen = workspaceScreen();
  ASSERT_NE(screen, nullptr);
  auto* rail = screen->findChild<ServerRail*>();
  ASSERT_TRUE(QTest::qWaitFor([&] { return rail->entries().size() == 2; }, 5000));
  EXPECT_EQ(rail->entries()[0]->accessibleName(), "服务器：Den");
  EXPECT_EQ(rail->entries()[1]->accessibleName(), "服务器：Loft");

  auto* loft = screen->findChild<RailEntry*>(QStringLiteral("railEntry-c2"));
  // Clicking Loft's rail entry selects c2, and its only text channel, 21, is previewed.
  QTest::mouseClick(loft, Qt::LeftButton);
  EXPECT_EQ(screen->workspace().state().selectedCommunityId, QStringLiteral("c2"));
  auto* pane = screen->findChild<ChannelPane*>();
  EXPECT_EQ(pane->title(), "Loft");
  EXPECT_EQ(pane->subtitle(), "1 个频道 · 成员");
  EXPECT_EQ(screen->contentArea()->identity(), "preview-21");  // its first text channel, previewed

  auto* row = pane->findChild<QWidget*>(QStringLiteral("channelRow-21"));
  ASSERT_NE(row, nullptr);
  QTest::mouseClick(row, Qt::LeftButton);
  // A text row opens on the click itself (no double-click wait).
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->contentArea()->identity() == "text-21"; }, 2000));
  EXPECT_EQ(screen->contentArea()->identity(), "text-21");
  // The content is the text channel screen, holding the channel under the name the server gave it.
  auto* text = qobject_cast<TextChannelScreen*>(screen->contentArea()->content());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->channel().name, "大厅");
  AppMotion::setEnabled(true);
}

}  // namespace
}  // namespace qorvel::test
