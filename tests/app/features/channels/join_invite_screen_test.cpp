/*
 * Tests the invite-join screen at two levels: the pure rules that pick the main button and build
 * the sign-in address, and the whole widget run against a fake HTTP server. Each fixture test
 * calls start() with a sign-in status to build a fresh router and state container whose API client
 * points at that server, then open() or openPreview() to show the screen for code abc123. Scripted
 * replies, some held until releaseHeld(), let a test stop between the loading, preview, failure
 * and joining views. Assertions read widgets by object name, the router's location, the recorded
 * requests and the stored preferences.
 */
#include "features/channels/join_invite_screen.h"

#include "core/api/api_providers.h"
#include "core/auth/auth_controller.h"
#include "core/navigation/page_router.h"
#include "design_system/overlay/app_notice.h"
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_states.h"
#include "features/channels/channels_provider.h"
#include "features/channels/join_invite_rules.h"
#include "platform/router/router.h"
#include "tests/app/features/channels/workspace_fixtures.h"
#include "tests/app/support/blank_pages.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/screenshot.h"

#include <QDir>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

using test::FakeHttpServer;
using test::ScriptedReply;

// The sign-in state, set by the test.
class FixedAuth : public AuthController {
 public:
  explicit FixedAuth(AuthStatus status) : status_(status) {}
  // Only the signedIn status gets a user (id u1); any other status returns a state whose user is
  // left unset.
  AuthState build() override {
    AuthState s;
    s.status = status_;
    if (status_ == AuthStatus::signedIn) {
      AppUser user;
      user.id = "u1";
      user.nickname = "Ann";
      s.user = user;
    }
    return s;
  }

 private:
  AuthStatus status_;
};

// Builds the body the server sends under data for a preview; the community is always id c7 with 12
// members, so only the code, usability, membership and description vary between tests. The empty
// default description makes the screen show its own fallback text, as the first screen test
// checks.
Json inviteAnswer(const char* code, bool usable = true, bool member = false, const char* description = "") {
  return Json{{"data",
               {{"code", code},
                {"is_usable", usable},
                {"already_member", member},
                {"community",
                 {{"id", "c7"},
                  {"name", "夜猫子小队"},
                  {"owner_name", "Ann"},
                  {"member_count", 12},
                  {"description", description}}}}}};
}

// The screen requests the code in upper case: open() passes abc123, yet these ABC123 paths are the
// ones the server answers.
const QByteArray kPreviewPath = "/api/v1/invites/ABC123";
const QByteArray kJoinPath = "/api/v1/invites/ABC123/join";

// Signed out, the action is signIn unless the invite is neither usable nor already held by the
// user, in which case the button is disabled with the same label. Signed in, membership wins over
// usability, so a member holding a dead invite can still enter.
TEST(JoinInviteRules, MainButtonFollowsSignInAndInvite) {
  struct Case {
    bool signedIn, usable, member;
    const char* label;
    bool enabled;
    InviteAction action;
  };
  const Case cases[] = {
      {false, true, false, "登录后加入服务器", true, InviteAction::signIn},
      {false, false, true, "登录后加入服务器", true, InviteAction::signIn},
      {false, false, false, "登录后加入服务器", false, InviteAction::none},
      {true, true, true, "进入服务器", true, InviteAction::enterCommunity},
      {true, false, true, "进入服务器", true, InviteAction::enterCommunity},
      {true, true, false, "加入服务器", true, InviteAction::join},
      {true, false, false, "邀请已失效", false, InviteAction::none},
  };
  for (const Case& c : cases) {
    InvitePreview preview;
    preview.isUsable = c.usable;
    preview.alreadyMember = c.member;
    const InviteMainButton button = inviteMainButton(c.signedIn, preview);
    // The streamed flags name the failing row, since all rows share these three assertions.
    EXPECT_EQ(button.label, QString::fromUtf8(c.label)) << c.signedIn << c.usable << c.member;
    EXPECT_EQ(button.enabled, c.enabled) << c.signedIn << c.usable << c.member;
    EXPECT_EQ(button.action, c.action) << c.signedIn << c.usable << c.member;
  }
}

// The whole /join/<code> path is percent-encoded into the redirect value, its slashes included.
TEST(JoinInviteRules, SignInAddressComesBackAsOneComponent) {
  EXPECT_EQ(inviteSignInLocation("abc123"), "/auth?redirect=%2Fjoin%2Fabc123");
  // A code cannot add query items or path segments of its own.
  EXPECT_EQ(inviteSignInLocation("a b&x=1/y?z#w"), "/auth?redirect=%2Fjoin%2Fa%20b%26x%3D1%2Fy%3Fz%23w");
  // Apostrophe, parentheses, ! and * are left as they are rather than encoded.
  EXPECT_EQ(inviteSignInLocation("it's(1)!*"), "/auth?redirect=%2Fjoin%2Fit's(1)!*");
}

// Fixture owning one server, router, container and screen per test; start() must run before
// open(), and the screen must go before the container it reads.
class JoinInviteScreenTest : public ::testing::Test {
 protected:
  FakeHttpServer server;
  test::ScriptedChannels fetch;
  test::ScratchPreferences scratch;
  std::shared_ptr<router::Router> router;
  std::unique_ptr<state::Container> container;
  std::unique_ptr<JoinInviteScreen> screen;
  state::Subscription channelsWatch;

  void start(AuthStatus status) {
    // A table of cases starts afresh each time; the old container goes after what uses it.
    screen.reset();
    channelsWatch = {};
    container.reset();
    // Clears replies scripted by an earlier table case so they cannot answer the next one.
    server.clearScript();
    applyAppTheme(AppTheme::dark());
    const router::PageBuilder page = test::blankPage();
    // Three routes that all render blank pages, starting at /join/abc123, so navigation shows up
    // only as router->location().
    router = std::make_shared<router::Router>(
        std::vector<router::Route>{{"/auth", page, {}}, {"/channels", page, {}}, {"/join/:code", page, {}}},
        QStringLiteral("/join/abc123"));
    // The API client gets a constant token, a callback that ignores its argument, and the server's
    // /api/v1 base, so requests land on kPreviewPath and kJoinPath.
    container = std::make_unique<state::Container>(std::vector<state::Override>{
        fetch.override(), scratch.override(), pageRouterProvider.overrideWithValue(router),
        authProvider.overrideWith([status] { return std::make_unique<FixedAuth>(status); }),
        apiClientProvider.overrideWithValue(std::make_shared<ApiClient>(
            [] { return std::optional<QString>("tok"); }, [](const QString&) {},
            server.url("/api/v1").toString()))});
    // The workspace watches the list in the application; here the test does.
    channelsWatch = container->listen(channelsProvider, [](const auto&) {}, true);
  }
  // Same teardown order as in start(): screen, then the subscription, then the container.
  void TearDown() override {
    screen.reset();
    channelsWatch = {};
    container.reset();
  }
  // The fixed size keeps screenshots comparable; waiting for exposure makes the clicks and
  // isVisible() checks that follow meaningful.
  void open(const QString& code = QStringLiteral("abc123")) {
    screen = std::make_unique<JoinInviteScreen>(*container, code);
    screen->resize(720, 760);
    screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
  }
  // The reply is scripted before open() because the screen requests the preview as soon as it is
  // shown.
  void openPreview(const Json& answer) {
    server.on("GET", kPreviewPath, ScriptedReply::json(answer));
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->viewShown() == "preview"; }, 3000));
  }
  // Defaults to QLabel; findChild returns null when no child has that name and type, so a wrong
  // type fails the test by dereference.
  template <typename T = QLabel>
  T* find(const char* name) {
    return screen->findChild<T*>(QString::fromLatin1(name));
  }
  AppButton* mainButton() { return find<AppButton>("InviteMainButton"); }
  AppTextButton* secondButton() { return find<AppTextButton>("InviteSecondButton"); }
  // Counts exact matches of verb and raw path; each comparison adds 0 or 1.
  int requestsFor(const QByteArray& verb, const QByteArray& path) {
    int n = 0;
    for (const auto& r : server.requests()) n += r.verb == verb && r.rawPath == path;
    return n;
  }
  // Seeds a previous community and channel so tests can see a join replace the community and clear
  // the channel.
  void storeSelection(const QString& community, const QString& channel) {
    UserPreferences::Changes changes;
    changes.lastCommunityId = community;
    changes.lastChannelId = channel;
    container->notifier(userPreferencesProvider).update(container->read(userPreferencesProvider).copyWith(changes));
  }
  // processEvents lets pending paints finish before capture; a failed save is a non-fatal
  // expectation.
  void save(const QString& name) {
    QCoreApplication::processEvents();
    EXPECT_TRUE(qorvel::testing::saveScreenshot(*screen, name));
  }
};

// The held reply keeps the screen in its loading view until releaseHeld(), which is what lets the
// loading texts be checked.
TEST_F(JoinInviteScreenTest, LoadsThePreviewOfTheCodeInUpperCase) {
  start(AuthStatus::signedIn);
  server.on("GET", kPreviewPath, ScriptedReply::json(inviteAnswer("ABC123")).held());
  open();
  ASSERT_TRUE(server.waitForRequests(1));
  EXPECT_EQ(screen->viewShown(), "loading");
  EXPECT_EQ(find<AppLoadingState>("InviteLoading")->message(), "正在加载邀请信息…");
  EXPECT_EQ(find("TitleText")->text(), "服务器邀请");
  save("join_invite_loading");
  server.releaseHeld();
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->viewShown() == "preview"; }, 3000));
  EXPECT_EQ(server.lastRequest().rawPath, kPreviewPath);
  EXPECT_EQ(find("InviteCommunityName")->text(), "夜猫子小队");
  // The empty description from inviteAnswer gives the screen's default text here.
  EXPECT_EQ(find("InviteDescription")->text(), "你收到了加入该私人服务器的邀请");
  EXPECT_EQ(find("InviteOwnerText")->text(), "房主 Ann");
  EXPECT_EQ(find("InviteMemberText")->text(), "12 名成员");
  EXPECT_EQ(find("InviteCodeText")->text(), "邀请码 ABC123");
  EXPECT_FALSE(find("InviteUnusableText")->isVisible());
  EXPECT_FALSE(find("InviteJoinError")->isVisible());
  EXPECT_EQ(mainButton()->label(), "加入服务器");
  EXPECT_TRUE(mainButton()->isEnabled());
  EXPECT_EQ(secondButton()->text(), "暂不加入");
  save("join_invite_preview");
}

TEST_F(JoinInviteScreenTest, ShowsTheCommunitysDescriptionWhenItHasOne) {
  start(AuthStatus::signedIn);
  openPreview(inviteAnswer("ABC123", true, false, "周末开黑"));
  EXPECT_EQ(find("InviteDescription")->text(), "周末开黑");
}

// The first request gets a 404 whose message becomes the failure text; thenOn queues a held
// success for the retry.
TEST_F(JoinInviteScreenTest, AFailedPreviewOffersRetryThatLoadsAgain) {
  start(AuthStatus::signedIn);
  server.on("GET", kPreviewPath, ScriptedReply::json(404, Json{{"message", "邀请码不存在"}}));
  server.thenOn("GET", kPreviewPath, ScriptedReply::json(inviteAnswer("ABC123")).held());
  open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->viewShown() == "failure"; }, 3000));
  EXPECT_EQ(find("InviteFailureText")->text(), "邀请码不存在");
  EXPECT_EQ(find<AppTextButton>("InviteFailureBackButton")->text(), "返回频道");
  save("join_invite_failure");

  // The click switches to loading at once, before the second request reaches the server.
  QTest::mouseClick(find<AppButton>("InviteRetryButton"), Qt::LeftButton);
  EXPECT_EQ(screen->viewShown(), "loading");
  ASSERT_TRUE(server.waitForRequests(2));
  server.releaseHeld();
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->viewShown() == "preview"; }, 3000));
  EXPECT_EQ(find("InviteCommunityName")->text(), "夜猫子小队");
  EXPECT_EQ(requestsFor("GET", kPreviewPath), 2);
}

// Two failures without a server message: a body lacking the community gives one generic text, a
// dropped connection gives another. Signed out, the back button leads to bare /auth.
TEST_F(JoinInviteScreenTest, FailureTextsAndTheWayBackWhenSignedOut) {
  struct Case {
    ScriptedReply reply;
    const char* text;
  };
  const Case cases[] = {
      {ScriptedReply::json(Json{{"data", {{"code", "ABC123"}}}}), "无法加载邀请信息"},
      {ScriptedReply::dropped(), "请求失败"},
  };
  for (const Case& c : cases) {
    start(AuthStatus::signedOut);
    server.on("GET", kPreviewPath, c.reply);
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->viewShown() == "failure"; }, 3000)) << c.text;
    EXPECT_EQ(find("InviteFailureText")->text(), QString::fromUtf8(c.text));
    auto* back = find<AppTextButton>("InviteFailureBackButton");
    EXPECT_EQ(back->text(), "去登录");
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(router->location(), "/auth");
    // The screen goes before the next start() rebuilds the container under it.
    screen.reset();
  }
}

TEST_F(JoinInviteScreenTest, SignedOutTheButtonLeadsToSignInAndBackHere) {
  start(AuthStatus::signedOut);
  openPreview(inviteAnswer("ABC123"));
  EXPECT_EQ(mainButton()->label(), "登录后加入服务器");
  EXPECT_TRUE(mainButton()->isEnabled());
  EXPECT_EQ(secondButton()->text(), "先登录看看");
  // The press navigates to sign-in with a redirect back to this invite and sends no join request.
  QTest::mouseClick(mainButton(), Qt::LeftButton);
  EXPECT_EQ(router->location(), "/auth?redirect=%2Fjoin%2Fabc123");
  EXPECT_EQ(requestsFor("POST", kJoinPath), 0);

  // The second button goes to /auth without any redirect.
  QTest::mouseClick(secondButton(), Qt::LeftButton);
  EXPECT_EQ(router->location(), "/auth");
}

TEST_F(JoinInviteScreenTest, SignedOutWithAnExpiredInviteTheButtonIsDisabled) {
  start(AuthStatus::signedOut);
  // Signed out, an unusable non-member invite keeps the sign-in label but disables the button and
  // shows the unusable text.
  openPreview(inviteAnswer("ABC123", /*usable=*/false));
  EXPECT_EQ(mainButton()->label(), "登录后加入服务器");
  EXPECT_FALSE(mainButton()->isEnabled());
  EXPECT_TRUE(find("InviteUnusableText")->isVisible());
  EXPECT_EQ(find("InviteUnusableText")->text(), "此邀请已过期、停用或达到使用上限");
  save("join_invite_expired_signed_out");
}

TEST_F(JoinInviteScreenTest, SignedInWithAnUnusableInviteTheButtonSaysSo) {
  start(AuthStatus::signedIn);
  openPreview(inviteAnswer("ABC123", /*usable=*/false));
  EXPECT_EQ(mainButton()->label(), "邀请已失效");
  EXPECT_FALSE(mainButton()->isEnabled());
  EXPECT_TRUE(find("InviteUnusableText")->isVisible());
  // Clicking the disabled button sends nothing.
  QTest::mouseClick(mainButton(), Qt::LeftButton);
  EXPECT_EQ(requestsFor("POST", kJoinPath), 0);
}

TEST_F(JoinInviteScreenTest, JoiningStoresTheCommunityAndOpensTheWorkspace) {
  start(AuthStatus::signedIn);
  storeSelection("old", "old-channel");
  openPreview(inviteAnswer("ABC123"));
  // Held so the joining state can be observed; the reply's id c9 differs from the preview's c7 to
  // show which one gets stored.
  server.on("POST", kJoinPath, ScriptedReply::json(Json{{"data", {{"id", "c9"}}}}).held());
  const int fetchesBefore = fetch.fetches;
  QTest::mouseClick(mainButton(), Qt::LeftButton);
  EXPECT_TRUE(screen->joining());
  EXPECT_TRUE(mainButton()->busy());
  EXPECT_FALSE(mainButton()->isEnabled());
  EXPECT_FALSE(secondButton()->isEnabled());
  save("join_invite_joining");
  // The POST is held on the server only after the click, so this wait confirms it was sent.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() == 1; }, 3000));
  EXPECT_EQ(server.lastRequest().verb, "POST");
  EXPECT_EQ(server.lastRequest().rawPath, kJoinPath);
  server.releaseHeld();
  ASSERT_TRUE(QTest::qWaitFor([&] { return router->location() == "/channels"; }, 3000));
  EXPECT_EQ(AppNoticeBar::forWindow(screen.get())->text(), "已加入私人服务器");
  // After joining, the stored community is the one the join returned and the old channel is
  // cleared.
  const UserPreferences stored = container->read(userPreferencesProvider);
  EXPECT_EQ(stored.lastCommunityId, std::optional<QString>("c9"));
  EXPECT_FALSE(stored.lastChannelId.has_value());
  // A rise in the fetch count shows the channel list is loaded again after joining.
  EXPECT_TRUE(QTest::qWaitFor([&] { return fetch.fetches > fetchesBefore; }, 3000));
  // The page is being left: it stays busy.
  EXPECT_TRUE(screen->joining());
}

TEST_F(JoinInviteScreenTest, AFailedJoinShowsItsTextAndMayBeTriedAgain) {
  start(AuthStatus::signedIn);
  openPreview(inviteAnswer("ABC123"));
  // A 422 message is shown inline on the preview, the location stays on the invite, and both
  // buttons come back.
  server.on("POST", kJoinPath, ScriptedReply::json(422, Json{{"message", "该邀请已达到使用上限"}}));
  QTest::mouseClick(mainButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->joining(); }, 3000));
  EXPECT_EQ(screen->viewShown(), "preview");
  EXPECT_TRUE(find("InviteJoinError")->isVisible());
  EXPECT_EQ(find("InviteJoinError")->text(), "该邀请已达到使用上限");
  EXPECT_TRUE(mainButton()->isEnabled());
  EXPECT_TRUE(secondButton()->isEnabled());
  EXPECT_EQ(router->location(), "/join/abc123");
  save("join_invite_join_failed");

  server.on("POST", kJoinPath, ScriptedReply::json(Json{{"data", {{"id", "c7"}}}}).held());
  // Pressing again clears the previous error right away, before the new reply arrives.
  QTest::mouseClick(mainButton(), Qt::LeftButton);
  EXPECT_FALSE(screen->joinError().has_value());
  EXPECT_FALSE(find("InviteJoinError")->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() == 1; }, 3000));
  server.releaseHeld();
  ASSERT_TRUE(QTest::qWaitFor([&] { return router->location() == "/channels"; }, 3000));
  EXPECT_EQ(requestsFor("POST", kJoinPath), 2);
}

TEST_F(JoinInviteScreenTest, AlreadyAMemberGoesStraightToTheCommunity) {
  start(AuthStatus::signedIn);
  storeSelection("old", "old-channel");
  // Unusable but already a member: no unusable text, and the press navigates without a POST or a
  // notice, storing the preview's community c7.
  openPreview(inviteAnswer("ABC123", /*usable=*/false, /*member=*/true));
  EXPECT_EQ(mainButton()->label(), "进入服务器");
  EXPECT_FALSE(find("InviteUnusableText")->isVisible());
  QTest::mouseClick(mainButton(), Qt::LeftButton);
  EXPECT_EQ(router->location(), "/channels");
  EXPECT_EQ(requestsFor("POST", kJoinPath), 0);
  EXPECT_TRUE(AppNoticeBar::forWindow(screen.get())->text().isEmpty());
  const UserPreferences stored = container->read(userPreferencesProvider);
  EXPECT_EQ(stored.lastCommunityId, std::optional<QString>("c7"));
  EXPECT_FALSE(stored.lastChannelId.has_value());
}

TEST_F(JoinInviteScreenTest, TheSecondButtonLeavesForTheWorkspaceWhenSignedIn) {
  start(AuthStatus::signedIn);
  openPreview(inviteAnswer("ABC123"));
  // Signed in, the second button goes straight to /channels without joining.
  QTest::mouseClick(secondButton(), Qt::LeftButton);
  EXPECT_EQ(router->location(), "/channels");
  EXPECT_EQ(requestsFor("POST", kJoinPath), 0);
}

TEST_F(JoinInviteScreenTest, LabelsFollowTheSignInStateLive) {
  start(AuthStatus::signedOut);
  openPreview(inviteAnswer("ABC123"));
  EXPECT_EQ(mainButton()->label(), "登录后加入服务器");
  // Replacing the auth state through its notifier; processEvents lets the screen react before the
  // labels are read.
  container->notifier(authProvider).setState(FixedAuth(AuthStatus::signedIn).build());
  QCoreApplication::processEvents();
  EXPECT_EQ(mainButton()->label(), "加入服务器");
  EXPECT_EQ(secondButton()->text(), "暂不加入");
  // The press decides on the state of its moment: now it joins.
  server.on("POST", kJoinPath, ScriptedReply::json(Json{{"data", {{"id", "c7"}}}}));
  QTest::mouseClick(mainButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return router->location() == "/channels"; }, 3000));
  EXPECT_EQ(requestsFor("POST", kJoinPath), 1);
}

}  // namespace
}  // namespace qorvel
