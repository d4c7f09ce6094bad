/*
 * Drives the members panel end to end against a fake HTTP server. The state container swaps in an
 * API client aimed at that server and an auth controller signed in as the user whose id is me.
 * Each test scripts replies for the members endpoint and builds the panel through open(). It then
 * waits on the panel's view and loading flags before checking tiles, section titles, menus,
 * dialogs and the requests the server recorded. Replies can be delayed, held until released,
 * dropped or failed, which covers the loading, error, silent-refresh and late-reply paths.
 * Removals and role changes go from a menu entry to a dialog, then a request, then a reload.
 */
#include "core/api/api_providers.h"
#include "core/auth/auth_controller.h"
#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/overlay/app_notice.h"
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_avatar.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_icon_button.h"
#include "design_system/widgets/app_states.h"
#include "features/channels/clickable_row.h"
#include "features/members/member_tile.h"
#include "features/members/members_panel.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/screenshot.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace qorvel::test {
namespace {

// Signs in as the user with id me, so a row whose user_id is me is the viewer's own row.
class SignedInAsMe : public AuthController {
 public:
  AuthState build() override {
    AppUser user;
    user.id = QStringLiteral("me");
    user.nickname = QStringLiteral("Me");
    return AuthState::signedInAs(user);
  }
};

Json memberJson(const char* id, const char* nickname, const char* role, bool online,
                const char* activityType = nullptr, const char* activityName = nullptr) {
  // Activity keys are left out entirely when not given, so the member has no activity.
  Json m{{"user_id", id}, {"nickname", nickname}, {"role", role}, {"online", online}};
  if (activityType) m["activity_type"] = activityType;
  if (activityName) m["activity_name"] = activityName;
  return m;
}

// Wraps the member array in the data.members envelope the panel reads.
ScriptedReply membersReply(Json members) { return ScriptedReply::json({{"data", {{"members", std::move(members)}}}}); }

// Five members in server order: online o (game), me and m (music), then offline a and n (game).
// With me as an admin, the ownership and own-row rules can be checked on one list.
const Json kSquad = Json::array({memberJson("o", "Olga", "owner", true, "game", "Apex"),
                                 memberJson("me", "Me", "admin", true),
                                 memberJson("a", "Ada", "admin", false),
                                 memberJson("m", "Max", "member", true, "music", "夜曲"),
                                 memberJson("n", "Nia", "member", false, "game", "Dota")});

class MembersPanelTest : public ::testing::Test {
 protected:
  FakeHttpServer server;
  // The API client gets a token getter that always returns t, a callback that ignores its
  // argument, and the fake server's /api/v1 base URL. Every request the panel makes therefore
  // lands on server.
  state::Container container{std::vector<state::Override>{
      apiClientProvider.overrideWithValue(std::make_shared<ApiClient>(
          [] { return std::optional<QString>(QStringLiteral("t")); }, [](const QString&) {},
          server.url("/api/v1").toString())),
      authProvider.overrideWith([] { return std::make_unique<SignedInAsMe>(); }),
  }};
  QWidget window;
  MembersPanel* panel = nullptr;
  // Counts calls of the close action handed to the panel.
  int closes = 0;

  void SetUp() override { applyAppTheme(AppTheme::dark()); }

  // Places the panel at a fixed 280 px width on the right of a 700x640 window, after a stretch. It
  // then shows the window and waits until it is exposed.
  void open(const char* role, bool withClose = true, const char* community = "c1") {
    window.resize(700, 640);
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    std::function<void()> onClose;
    // Without withClose the std::function stays empty, and the tests below show that this removes
    // the close button.
    if (withClose) onClose = [this] { ++closes; };
    panel = new MembersPanel(container, QString::fromLatin1(community), QString::fromLatin1(role), onClose, &window);
    panel->setFixedWidth(280);
    row->addWidget(panel);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // Requiring loading to be false as well keeps this from passing while a load for the same view
  // is still in flight.
  bool awaitView(MembersPanel::View view) {
    return QTest::qWaitFor([&] { return panel->view() == view && !panel->loading(); }, 3000);
  }
  int requestsTo(const QByteArray& verb, const QByteArray& path) {
    int n = 0;
    // Each matching request adds 1, since the bool converts to 0 or 1.
    for (const RecordedRequest& r : server.requests()) n += r.verb == verb && r.rawPath == path;
    return n;
  }
  AppDialog* top() {
    AppDialogLayer* layer = AppDialogLayer::existing(&window);
    AppDialog* dialog = layer ? layer->topDialog() : nullptr;
    // A dialog that is closed but still on the layer counts as none, so a dialog that was just
    // dismissed is not returned.
    return dialog && !dialog->isClosed() ? dialog : nullptr;
  }
  AppDialog* awaitDialog() {
    (void)QTest::qWaitFor([&] { return top() != nullptr; }, 3000);
    return top();
  }
  // Chooses a menu entry of a member's row by its text.
  void choose(const char* userId, const QString& text) {
    MemberTile* tile = panel->tile(QString::fromLatin1(userId));
    ASSERT_NE(tile, nullptr);
    QMenu* menu = tile->openMenu();
    ASSERT_NE(menu, nullptr);
    // Actions are matched by their visible text, and if several match, the last one wins.
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions())
      if (action->text() == text) chosen = action;
    ASSERT_NE(chosen, nullptr);
    chosen->trigger();
    menu->close();
  }
  void save(const QString& name) {
    // Pending events are processed first, so layout and painting reach the widgets before the
    // screenshot.
    QCoreApplication::processEvents();
    EXPECT_TRUE(qorvel::testing::saveScreenshot(window, name));
  }
  QString notice() { return AppNoticeBar::forWindow(&window)->text(); }
};

TEST_F(MembersPanelTest, LoadsAndGroupsOnlineBeforeOfflineInTheServersOrder) {
  // The 150 ms delay keeps the panel in its loading view long enough to check and capture it.
  server.on("GET", "/api/v1/communities/c1/members", membersReply(kSquad).withDelay(std::chrono::milliseconds(150)));
  open("admin");
  EXPECT_EQ(panel->view(), MembersPanel::View::loading);
  auto* loading = qobject_cast<AppLoadingState*>(panel->bodyView());
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(loading->message(), "正在加载成员…");
  save(QStringLiteral("members_panel_loading"));
  ASSERT_TRUE(awaitView(MembersPanel::View::list));
  // Each title carries its section size: o, me and m are online (3), and a and n are offline (2).
  EXPECT_EQ(panel->sectionTitles(), QStringList({"在线 — 3", "离线 — 2"}));
  QStringList order;
  for (MemberTile* tile : panel->tiles()) order << tile->member().userId;
  // Online tiles come first, and each section keeps the server's order.
  EXPECT_EQ(order, QStringList({"o", "me", "m", "a", "n"}));
  EXPECT_EQ(panel->tile("o")->subtitle(), "正在玩 Apex");
  EXPECT_TRUE(panel->tile("o")->activityShown());
  EXPECT_EQ(panel->tile("m")->subtitle(), "正在听 夜曲");
  EXPECT_EQ(panel->tile("n")->subtitle(), "成员");  // offline: the role, not the game
  EXPECT_EQ(panel->tile("a")->subtitle(), "管理员");
  EXPECT_EQ(panel->tile("o")->avatar()->radius(), 18);
  EXPECT_EQ(server.lastRequest().verb, "GET");
  save(QStringLiteral("members_panel_admin"));
}

TEST_F(MembersPanelTest, AnAdminManagesMembersOnly) {
  server.on("GET", "/api/v1/communities/c1/members", membersReply(kSquad));
  open("admin");
  ASSERT_TRUE(awaitView(MembersPanel::View::list));
  EXPECT_EQ(panel->tile("o")->menuButton(), nullptr);
  EXPECT_EQ(panel->tile("a")->menuButton(), nullptr);
  EXPECT_EQ(panel->tile("me")->menuButton(), nullptr);
  ASSERT_NE(panel->tile("m")->menuButton(), nullptr);
  EXPECT_EQ(panel->tile("m")->menuButton()->toolTip(), "成员操作");
  EXPECT_EQ(panel->tile("m")->menuLabels(), QStringList({"移出服务器", "封禁成员"}));
}

TEST_F(MembersPanelTest, TheOwnerManagesAdminsAndMembersButNotThemselves) {
  Json squad = kSquad;
  // Swapping the ids makes the owner row the viewer's own row (me), and turns the former me admin
  // row into another admin, b.
  squad[0]["user_id"] = "me";
  squad[1]["user_id"] = "b";
  server.on("GET", "/api/v1/communities/c1/members", membersReply(squad));
  open("owner");
  ASSERT_TRUE(awaitView(MembersPanel::View::list));
  EXPECT_EQ(panel->tile("me")->menuButton(), nullptr);
  EXPECT_EQ(panel->tile("b")->menuLabels(), QStringList({"调整角色", "移出服务器", "封禁成员"}));
  EXPECT_EQ(panel->tile("m")->menuLabels(), QStringList({"调整角色", "移出服务器", "封禁成员"}));
}

TEST_F(MembersPanelTest, AMemberSeesNoMenuAtAll) {
  server.on("GET", "/api/v1/communities/c1/members", membersReply(kSquad));
  open("member");
  ASSERT_TRUE(awaitView(MembersPanel::View::list));
  for (MemberTile* tile : panel->tiles()) EXPECT_EQ(tile->menuButton(), nullptr) << tile->member().userId.toStdString();
}

TEST_F(MembersPanelTest, OnlyOfflineMembersShowJustTheirSection) {
  server.on("GET", "/api/v1/communities/c1/members",
            membersReply(Json::array({memberJson("a", "Ada", "member", false), memberJson("b", "Bo", "member", false)})));
  open("member");
  ASSERT_TRUE(awaitView(MembersPanel::View::list));
  EXPECT_EQ(panel->sectionTitles(), QStringList({"离线 — 2"}));
}

TEST_F(MembersPanelTest, AnEmptyListShowsTheEmptyState) {
  server.on("GET", "/api/v1/communities/c1/members", membersReply(Json::array()));
  open("owner");
  ASSERT_TRUE(awaitView(MembersPanel::View::empty));
  auto* empty = qobject_cast<AppEmptyState*>(panel->bodyView());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->title(), "暂无成员");
  EXPECT_EQ(empty->message(), "邀请好友加入你的服务器。");
}

TEST_F(MembersPanelTest, AFailedFirstLoadShowsTheErrorWithARetry) {
  // The message of the 500 reply becomes the error title, with a fixed hint as the message.
  server.on("GET", "/api/v1/communities/c1/members", ScriptedReply::json(500, {{"message", "成员列表暂时不可用"}}));
  open("admin");
  ASSERT_TRUE(awaitView(MembersPanel::View::error));
  auto* error = qobject_cast<AppErrorState*>(panel->bodyView());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->title(), "成员列表暂时不可用");
  EXPECT_EQ(error->message(), "请检查网络连接后重试。");
  save(QStringLiteral("members_panel_error"));

  // Scripting the reply again before the retry makes the second GET succeed.
  server.on("GET", "/api/v1/communities/c1/members", membersReply(kSquad));
  error->retryButton()->click();
  ASSERT_TRUE(awaitView(MembersPanel::View::list));
  EXPECT_EQ(panel->error(), std::nullopt);
  // One initial load plus one retry.
  EXPECT_EQ(requestsTo("GET", "/api/v1/communities/c1/members"), 2);
}

TEST_F(MembersPanelTest, AFailedLaterLoadKeepsTheListWithoutAnError) {
  server.on("GET", "/api/v1/communities/c1/members", membersReply(kSquad));
  open("admin");
  ASSERT_TRUE(awaitView(MembersPanel::View::list));
  // A dropped connection makes the manual refresh fail.
  server.on("GET", "/api/v1/communities/c1/members", ScriptedReply::dropped());
  panel->refreshButton()->click();
  EXPECT_FALSE(panel->refreshButton()->isEnabled());  // while loading
  ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->loading(); }, 3000));
  EXPECT_TRUE(panel->refreshButton()->isEnabled());
  EXPECT_EQ(panel->view(), MembersPanel::View::list);
  EXPECT_EQ(panel->tiles().size(), 5);
  // The failure is kept as the panel's error text, while the list and its five tiles stay in
  // place.
  EXPECT_EQ(panel->error(), "请求失败");
}

TEST_F(MembersPanelTest, RefreshesSilentlyOnItsTimerAndHidesItsFailures) {
  server.on("GET", "/api/v1/communities/c1/members", membersReply(kSquad));
  open("admin");
  // The timer runs every 20000 ms (20 s) from the moment the panel opens.
  EXPECT_EQ(panel->refreshTimer().interval(), 20000);
  EXPECT_TRUE(panel->refreshTimer().isActive());
  ASSERT_TRUE(awaitView(MembersPanel::View::list));

  server.on("GET", "/api/v1/communities/c1/members", ScriptedReply::dropped());
  // The short interval makes ticks come quickly. Two dropped requests then show that repeated
  // silent failures change neither the view nor the error.
  panel->refreshTimer().setInterval(30);
  const int before = server.requestCount();
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() >= before + 2; }, 3000));
  QTest::qWait(50);
  EXPECT_EQ(panel->view(), MembersPanel::View::list);
  EXPECT_EQ(panel->error(), std::nullopt);
  EXPECT_EQ(panel->tiles().size(), 5);

  // A successful silent load replaces the list without the loading state.
  server.on("GET", "/api/v1/communities/c1/members", membersReply(Json::array({memberJson("m", "Max", "member", true)})));
  // The next tick succeeds and swaps in the one-member list.
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel->tiles().size() == 1; }, 3000));
  EXPECT_EQ(panel->sectionTitles(), QStringList({"在线 — 1"}));
}

// A silent refresh keeps each row by identity and updates it in place: a member menu open on
// a row stays open, and a changed row shows its new values.
TEST_F(MembersPanelTest, AnOpenMemberMenuSurvivesTheRefresh) {
  server.on("GET", "/api/v1/communities/c1/members", membersReply(kSquad));
  open("owner");
  ASSERT_TRUE(awaitView(MembersPanel::View::list));
  MemberTile* max = panel->tile("m");
  ASSERT_NE(max, nullptr);
  QPointer<QMenu> menu = max->openMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return menu && menu->isVisible(); }, 3000));

  Json changed = kSquad;
  // After this change the list is o, me, m, a, z. Online o, me and z give 3, and offline a and now
  // m give 2, so there are still five tiles.
  changed[3] = memberJson("m", "Maxim", "member", false);  // renamed and gone offline
  changed.erase(changed.begin() + 4);                      // Nia left
  changed.push_back(memberJson("z", "Zoe", "member", true));
  server.on("GET", "/api/v1/communities/c1/members", membersReply(changed));
  const int before = server.requestCount();
  panel->refreshTimer().setInterval(30);
  // Waiting for z as well as for a new request makes sure the changed reply was applied, not just
  // sent.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() > before && panel->tile("z") != nullptr; }, 3000));
  // Stopping the timer keeps further ticks from changing state during the checks.
  panel->refreshTimer().stop();
  QCoreApplication::processEvents();
  // The same pointer shows the tile was reused, not rebuilt.
  EXPECT_EQ(panel->tile("m"), max);
  ASSERT_TRUE(menu);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(max->member().nickname, QStringLiteral("Maxim"));
  EXPECT_EQ(panel->tile("n"), nullptr);
  EXPECT_EQ(panel->tiles().size(), 5);
  EXPECT_EQ(panel->sectionTitles(), QStringList({"在线 — 3", "离线 — 2"}));
  menu->close();
}

TEST_F(MembersPanelTest, ATickWhileLoadingIsSkipped) {
  // The held reply keeps the first load pending until releaseHeld is called.
  server.on("GET", "/api/v1/communities/c1/members", membersReply(kSquad).held());
  open("admin");
  ASSERT_TRUE(server.waitForRequests(1));
  panel->refreshTimer().setInterval(20);
  // At 20 ms the timer ticks several times in 150 ms, yet the count stays 1, because a tick during
  // a load sends nothing.
  QTest::qWait(150);
  EXPECT_EQ(server.requestCount(), 1);
  server.releaseHeld();
  ASSERT_TRUE(awaitView(MembersPanel::View::list));
}

TEST_F(MembersPanelTest, ANewCommunityLoadsAndALateReplyOfTheOldOneIsDropped) {
  server.on("GET", "/api/v1/communities/c1/members", membersReply(kSquad).held());
  server.on("GET", "/api/v1/communities/c2/members",
            membersReply(Json::array({memberJson("z", "Zed", "owner", true)})));
  open("admin");
  ASSERT_TRUE(server.waitForRequests(1));
  // Switching while the c1 reply is held starts the c2 load at once.
  panel->setCommunity(QStringLiteral("c2"), QStringLiteral("member"));
  EXPECT_EQ(panel->communityId(), "c2");
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel->tile("z") != nullptr; }, 3000));
  server.releaseHeld();
  // After the release, the late c1 reply arrives but must not replace the one-tile c2 list.
  QTest::qWait(150);
  EXPECT_EQ(panel->tiles().size(), 1);
  EXPECT_NE(panel->tile("z"), nullptr);

  // The same community again is no change: nothing is fetched.
  const int requests = server.requestCount();
  panel->setCommunity(QStringLiteral("c2"), QStringLiteral("member"));
  QTest::qWait(50);
  EXPECT_EQ(server.requestCount(), requests);
}

TEST_F(MembersPanelTest, TheHeaderShowsTheCloseButtonOnlyWithACloseAction) {
  server.on("GET", "/api/v1/communities/c1/members", membersReply(kSquad));
  open("admin", /*withClose=*/true);
  ASSERT_NE(panel->closeButton(), nullptr);
  EXPECT_EQ(panel->closeButton()->toolTip(), "关闭");
  EXPECT_EQ(panel->refreshButton()->toolTip(), "刷新");
  panel->closeButton()->click();
  EXPECT_EQ(closes, 1);
}

TEST_F(MembersPanelTest, WithoutACloseActionThereIsNoCloseButton) {
  server.on("GET", "/api/v1/communities/c1/members", membersReply(kSquad));
  open("admin", /*withClose=*/false);
  EXPECT_EQ(panel->closeButton(), nullptr);
}

struct RemovalRow {
  const char* entry;
  const char* title;
  const char* message;
  const char* confirmLabel;
  const char* verb;
  const char* path;
};

// Reuses the panel fixture with parameters, one row per kind of removal.
class MemberRemovalTest : public MembersPanelTest, public ::testing::WithParamInterface<RemovalRow> {};

TEST_P(MemberRemovalTest, AskFirstThenSendAndReload) {
  const RemovalRow& row = GetParam();
  server.on("GET", "/api/v1/communities/c1/members", membersReply(kSquad));
  server.on(row.verb, row.path, ScriptedReply::empty());
  open("admin");
  ASSERT_TRUE(awaitView(MembersPanel::View::list));

  // Refused first: nothing is sent.
  choose("m", QString::fromUtf8(row.entry));
  // The confirmation appears on the window's dialog layer, which top() reads.
  AppDialog* dialog = awaitDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->title(), QString::fromUtf8(row.title));
  EXPECT_EQ(dialog->message(), QString::fromUtf8(row.message));
  EXPECT_EQ(dialog->findChild<AppButton*>(QStringLiteral("confirmButton"))->label(), QString::fromUtf8(row.confirmLabel));
  // Dismissing the dialog is the refusal. The 50 ms wait gives any request time to reach the
  // server before the count.
  dialog->dismiss();
  QTest::qWait(50);
  EXPECT_EQ(requestsTo(row.verb, row.path), 0);

  choose("m", QString::fromUtf8(row.entry));
  dialog = awaitDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<AppButton*>(QStringLiteral("confirmButton"))->click();
  // A success triggers a reload, seen as the second members GET, and exactly one action request is
  // sent.
  ASSERT_TRUE(QTest::qWaitFor([&] { return requestsTo("GET", "/api/v1/communities/c1/members") == 2; }, 3000));
  ASSERT_EQ(requestsTo(row.verb, row.path), 1);
  for (const RecordedRequest& r : server.requests()) {
    // Only the ban is a POST, and its body must be an empty JSON object. The DELETE body is not
    // checked.
    if (r.verb == row.verb && r.rawPath == row.path && r.verb == "POST") {
      EXPECT_EQ(r.json(), Json::object());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Both, MemberRemovalTest,
    ::testing::Values(RemovalRow{"移出服务器", "移出 Max？", "该成员将被移出服务器，需要重新使用频道码加入。", "移出成员",
                                 "DELETE", "/api/v1/communities/c1/memberships/m"},
                      RemovalRow{"封禁成员", "封禁 Max？", "封禁后该用户无法再次加入此服务器。", "确认封禁", "POST",
                                 "/api/v1/communities/c1/bans/m"}));

TEST_F(MembersPanelTest, AFailedRemovalShowsItsTextAndDoesNotReload) {
  server.on("GET", "/api/v1/communities/c1/members", membersReply(kSquad));
  // A 403 with a message makes the removal fail.
  server.on("DELETE", "/api/v1/communities/c1/memberships/m", ScriptedReply::json(403, {{"message", "无权移出该成员"}}));
  open("admin");
  ASSERT_TRUE(awaitView(MembersPanel::View::list));
  choose("m", QStringLiteral("移出服务器"));
  AppDialog* dialog = awaitDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<AppButton*>(QStringLiteral("confirmButton"))->click();
  // The server's message appears in the window's notice bar.
  ASSERT_TRUE(QTest::qWaitFor([&] { return notice() == "无权移出该成员"; }, 3000));
  QTest::qWait(50);
  // There is still only one GET, so a failed removal does not reload.
  EXPECT_EQ(requestsTo("GET", "/api/v1/communities/c1/members"), 1);
}

TEST_F(MembersPanelTest, TheOwnerChangesARoleAndTheCurrentOneSendsNothing) {
  server.on("GET", "/api/v1/communities/c1/members", membersReply(kSquad));
  // The PUT is answered with an empty data object.
  server.on("PUT", "/api/v1/communities/c1/memberships", ScriptedReply::json({{"data", Json::object()}}));
  open("owner");
  ASSERT_TRUE(awaitView(MembersPanel::View::list));

  choose("a", QStringLiteral("调整角色"));
  AppDialog* sheet = awaitDialog();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->objectName(), "memberRoleSheet");
  EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("memberRoleTitle"))->text(), "调整 Ada 的角色");
  QWidget* adminRow = sheet->findChild<QWidget*>(QStringLiteral("memberRole-admin"));
  ASSERT_NE(adminRow, nullptr);
  // Only the row of the member's current role, admin for Ada, carries the check mark label.
  EXPECT_NE(adminRow->findChild<QLabel*>(QStringLiteral("memberRoleCheck")), nullptr);
  EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("memberRole-member"))->findChild<QLabel*>(QStringLiteral("memberRoleCheck")),
            nullptr);
  save(QStringLiteral("members_panel_role_sheet"));
  // Choosing the role Ada already has sends no PUT.
  static_cast<ClickableRow*>(adminRow)->click();  // already an admin
  QTest::qWait(50);
  EXPECT_EQ(requestsTo("PUT", "/api/v1/communities/c1/memberships"), 0);

  choose("m", QStringLiteral("调整角色"));
  sheet = awaitDialog();
  ASSERT_NE(sheet, nullptr);
  static_cast<ClickableRow*>(sheet->findChild<QWidget*>(QStringLiteral("memberRole-admin")))->click();
  // Promoting Max sends one PUT, then reloads the list.
  ASSERT_TRUE(QTest::qWaitFor([&] { return requestsTo("GET", "/api/v1/communities/c1/members") == 2; }, 3000));
  for (const RecordedRequest& r : server.requests()) {
    if (r.verb == "PUT") {
      // The body names the user and the new role.
      EXPECT_EQ(r.json(), Json({{"user_id", "m"}, {"role", "admin"}}));
    }
  }
  EXPECT_EQ(requestsTo("PUT", "/api/v1/communities/c1/memberships"), 1);
}

}  // namespace
}  // namespace qorvel::test
