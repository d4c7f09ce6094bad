// The sign-in screen end to end: the real page inside the real router and
// sign-in gate, the real REST client against a loopback server, and the token
// kept in memory.
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_text_field.h"
#include "features/auth/auth_screen.h"
#include "platform/router/router_view.h"
#include "shell/router/app_router.h"
#include "tests/app/support/auth_fixture.h"

#include <QLabel>
#include <QLineEdit>

namespace qorvel::test {
namespace {

// These are the paths the loopback server records; requestsTo compares them with rawPath byte for
// byte, prefix included.
const QByteArray kLogin = "/api/v1/auth/login";
const QByteArray kRegister = "/api/v1/auth/register";

// Adds a RouterView to AuthFixture's server, container and token store; the view shows whichever
// page the router currently holds, and the helpers drive that page with real key and mouse events.
class AuthScreenFlowTest : public AuthFixture {
 protected:
  std::unique_ptr<router::RouterView> view;

  void SetUp() override {
    AuthFixture::SetUp();
    applyAppTheme(AppTheme::light());
  }
  // The view is reset before the fixture's own teardown because it was built on the router read
  // from the fixture's container.
  void TearDown() override {
    view.reset();
    AuthFixture::TearDown();
  }

  router::Router& router() { return *container->read(routerProvider); }

  // Starts like the program with no stored session, then opens `location`.
  void start(const QString& location = {}) {
    view = std::make_unique<router::RouterView>(&router());
    view->resize(420, 760);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // Restoring runs only once the view is exposed, so the gate's redirect is what the view shows:
    // with no stored session, the default start lands on /auth?redirect=%2Floading, and /settings
    // becomes /auth?redirect=%2Fsettings.
    restore();
    if (!location.isEmpty()) router().go(location);
    // Setup fails unless the page is an AuthScreen, and the message prints the location that was
    // reached instead.
    ASSERT_NE(screen(), nullptr) << router().location().toStdString();
  }
  // This is null once the router shows another page, which is why the failure test checks it after
  // waiting.
  AuthScreen* screen() const { return qobject_cast<AuthScreen*>(view->currentWidget()); }
  template <class W>
  W* find(const char* name) {
    W* w = screen()->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QLineEdit* editor(const char* name) { return find<AppTextField>(name)->editor(); }
  AppButton* submitButton() { return find<AppButton>("authSubmitButton"); }
  QLabel* errorLine() { return find<QLabel>("authErrorText"); }

  void type(const char* field, const QString& text) {
    QLineEdit* e = editor(field);
    e->setFocus();
    // One key event carrying the whole text: QTest::keyClicks takes Latin-1 only.
    QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, text, Qt::NoModifier);
  }
  void fill(const QString& nickname, const QString& password) {
    type("nicknameField", nickname);
    type("passwordField", password);
  }
  // Return goes to the password editor, the way a user submits after typing the password.
  void pressEnter() { QTest::keyClick(editor("passwordField"), Qt::Key_Return); }
  void switchToRegistration() {
    QTest::mouseClick(find<AppTextButton>("authModeButton"), Qt::LeftButton);
    ASSERT_TRUE(screen()->registering());
  }

  // Only POSTs to this one path are counted, with each bool adding 0 or 1, so this can be 1 while
  // requestCount() is higher.
  int requestsTo(const QByteArray& path) const {
    int n = 0;
    for (const RecordedRequest& r : server.requests()) n += r.verb == "POST" && r.rawPath == path;
    return n;
  }
  // Waits up to five seconds for the auth state to stop being busy; it returns false on timeout,
  // so callers can ASSERT on it.
  bool waitUntilIdle() {
    return QTest::qWaitFor([&] { return !auth().busy; }, 5000);
  }
  // This is the login success body; its token "t-1" is what the tests then expect in both the
  // store and the session.
  static ScriptedReply signedIn() {
    return ScriptedReply::json({{"data", {{"token", "t-1"}, {"user", userJson("u1", "夜猫子")}}}});
  }
};

// Enter alone submits the sign-in form; the redirect target here is /loading, yet the gate ends at
// /channels.
TEST_F(AuthScreenFlowTest, EnterSignsInAndTheGateLeavesForTheChannels) {
  server.on("POST", kLogin, signedIn());
  start();
  EXPECT_EQ(router().location(), "/auth?redirect=%2Floading");

  // The nickname reaches the body trimmed, while the password keeps its leading blank.
  fill(QStringLiteral("  夜猫子 "), QStringLiteral(" secret-123"));
  pressEnter();
  ASSERT_TRUE(QTest::qWaitFor([&] { return router().location() == "/channels"; }, 5000))
      << router().location().toStdString();

  ASSERT_EQ(requestsTo(kLogin), 1);
  const Json body = server.lastRequest().json();
  EXPECT_EQ(body["nickname"], "夜猫子");
  EXPECT_EQ(body["password"], " secret-123");  // never trimmed
  // Sign-in never sends a confirmation field; only registration does.
  EXPECT_FALSE(body.contains("password_confirmation"));
  EXPECT_EQ(store->token, "t-1");
  EXPECT_EQ(session().token, "t-1");
  EXPECT_EQ(auth().user->nickname, "夜猫子");
  EXPECT_EQ(view->currentWidget()->objectName(), "ChannelsScreen");
}

TEST_F(AuthScreenFlowTest, TheButtonSignsInAndReturnsToTheRedirectTarget) {
  server.on("POST", kLogin, signedIn());
  start(QStringLiteral("/settings"));
  EXPECT_EQ(router().location(), "/auth?redirect=%2Fsettings");

  fill(QStringLiteral("夜猫子"), QStringLiteral("secret-123"));
  QTest::mouseClick(submitButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return router().location() == "/settings"; }, 5000))
      << router().location().toStdString();
  EXPECT_EQ(requestsTo(kLogin), 1);
  EXPECT_EQ(store->token, "t-1");
}

// Both Enter and the button are tried; failed local checks block both, so busy never turns on and
// the server sees zero requests.
TEST_F(AuthScreenFlowTest, AFormThatFailsItsChecksSendsNothing) {
  start();
  fill(QStringLiteral("a"), QStringLiteral("1234567"));
  pressEnter();
  QTest::mouseClick(submitButton(), Qt::LeftButton);
  EXPECT_EQ(find<AppTextField>("nicknameField")->errorText(), "用户名至少需要 2 个字符");
  EXPECT_EQ(find<AppTextField>("passwordField")->errorText(), "密码至少需要 8 位");
  EXPECT_FALSE(auth().busy);
  EXPECT_EQ(server.requestCount(), 0);
}

// PrintTo keeps gtest from dumping the whole row on failure and prints only its name.
struct FailureRow {
  const char* name;
  ScriptedReply reply;
  QString shown;
  friend void PrintTo(const FailureRow& row, std::ostream* os) { *os << row.name; }
};

class AuthScreenFailureTest : public AuthScreenFlowTest,
                              public ::testing::WithParamInterface<FailureRow> {};

// For each failing reply: the user stays signed out on /auth, no token is kept, the typed text
// survives, and the controls are enabled again; a second, successful attempt then goes through.
TEST_P(AuthScreenFailureTest, ShowsTheServersTextAsPlainTextAndAllowsAnotherTry) {
  server.on("POST", kLogin, GetParam().reply);
  start();
  fill(QStringLiteral("夜猫子"), QStringLiteral("secret-123"));
  pressEnter();
  // The request is awaited first, so waitUntilIdle measures the end of this attempt and not the
  // moment before it began.
  ASSERT_TRUE(server.waitForRequests(1));
  ASSERT_TRUE(waitUntilIdle());

  EXPECT_EQ(auth().status, AuthStatus::signedOut);
  EXPECT_TRUE(router().location().startsWith("/auth"));
  ASSERT_NE(screen(), nullptr);
  EXPECT_TRUE(errorLine()->isVisible());
  EXPECT_EQ(errorLine()->textFormat(), Qt::PlainText);
  EXPECT_EQ(errorLine()->text(), GetParam().shown);
  EXPECT_TRUE(submitButton()->isEnabled());
  EXPECT_FALSE(submitButton()->busy());
  EXPECT_TRUE(find<AppTextButton>("authModeButton")->isEnabled());
  EXPECT_FALSE(store->token.has_value());
  EXPECT_FALSE(session().token.has_value());
  // What was typed stays for the next try.
  EXPECT_EQ(editor("nicknameField")->text(), "夜猫子");
  EXPECT_EQ(editor("passwordField")->text(), "secret-123");

  // A new try clears the old line while it runs and sends again.
  server.on("POST", kLogin, signedIn().held());
  const int before = server.requestCount();  // the transport may resend a dropped request once
  // The second reply is held, so the error line can be seen hidden while the request is still
  // pending; releasing it lets the sign-in finish.
  pressEnter();
  ASSERT_TRUE(server.waitForRequests(before + 1));
  EXPECT_FALSE(errorLine()->isVisible());
  server.releaseHeld();
  ASSERT_TRUE(QTest::qWaitFor([&] { return router().location() == "/channels"; }, 5000));
}

// A 401 message is shown as sent, and the 422 key validation.unique is mapped to local text in
// place of the generic message. A 500 and a dropped connection fall back to fixed texts, and a
// success body without a token still fails.
INSTANTIATE_TEST_SUITE_P(
    Replies, AuthScreenFailureTest,
    ::testing::Values(
        FailureRow{"WrongPassword", ScriptedReply::json(401, {{"message", "用户名或密码错误"}}),
                   QStringLiteral("用户名或密码错误")},
        FailureRow{"ValidationKeyLocalised",
                   ScriptedReply::json(422, {{"message", "The given data was invalid."},
                                             {"errors", {{"nickname", {"validation.unique"}}}}}),
                   QStringLiteral("该用户名已被占用")},
        FailureRow{
            "MarkupStaysText",
            ScriptedReply::json(422, {{"message", "<b>账号</b> <a href='https://x'>已停用</a>"}}),
            QStringLiteral("<b>账号</b> <a href='https://x'>已停用</a>")},
        FailureRow{"ServerError", ScriptedReply::json(500, {{"message", "Server Error"}}),
                   QStringLiteral("服务器暂时繁忙，请稍后重试")},
        FailureRow{"NoReply", ScriptedReply::dropped(), QStringLiteral("请求失败")},
        FailureRow{"NoToken", ScriptedReply::json({{"data", {{"user_id", "u1"}}}}),
                   QStringLiteral("服务器未返回登录令牌")}),
    [](const auto& info) { return std::string(info.param.name); });

// Same shape as FailureRow, for registration replies.
struct ReviewRow {
  const char* name;
  ScriptedReply reply;
  QString shown;
  friend void PrintTo(const ReviewRow& row, std::ostream* os) { *os << row.name; }
};

class AuthScreenReviewTest : public AuthScreenFlowTest,
                             public ::testing::WithParamInterface<ReviewRow> {};

// A 202 to registration leaves the user signed out, with no token write and no session token. The
// page stays on /auth in registration mode and shows the server's message, or a fixed text when
// the body is empty.
TEST_P(AuthScreenReviewTest, RegistrationAcceptedForReviewShowsTheTextAndDoesNotSignIn) {
  server.on("POST", kRegister, GetParam().reply);
  start();
  switchToRegistration();
  EXPECT_EQ(submitButton()->label(), "创建账号");
  fill(QStringLiteral("新队员_01"), QStringLiteral("secret-123"));
  QTest::mouseClick(submitButton(), Qt::LeftButton);
  ASSERT_TRUE(server.waitForRequests(1));
  ASSERT_TRUE(waitUntilIdle());

  ASSERT_EQ(requestsTo(kRegister), 1);
  const Json body = server.lastRequest().json();
  EXPECT_EQ(body["nickname"], "新队员_01");
  EXPECT_EQ(body["password"], "secret-123");
  // Registration sends the password twice, as password and as password_confirmation.
  EXPECT_EQ(body["password_confirmation"], "secret-123");
  EXPECT_EQ(auth().status, AuthStatus::signedOut);
  EXPECT_EQ(store->writes, 0);
  EXPECT_FALSE(session().token.has_value());
  EXPECT_TRUE(router().location().startsWith("/auth"));
  ASSERT_NE(screen(), nullptr);
  EXPECT_TRUE(screen()->registering());
  EXPECT_TRUE(errorLine()->isVisible());
  EXPECT_EQ(errorLine()->text(), GetParam().shown);
  EXPECT_TRUE(submitButton()->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, AuthScreenReviewTest,
    ::testing::Values(ReviewRow{"EmptyBody", ScriptedReply::empty(202),
                                QStringLiteral("注册申请已提交，请等待审核")},
                      ReviewRow{"ServersOwnText",
                                ScriptedReply::json(202, {{"message",
                                                           "申请已收到，管理员审核后即可登录"}}),
                                QStringLiteral("申请已收到，管理员审核后即可登录")}),
    [](const auto& info) { return std::string(info.param.name); });

// Two Enters before the reply and two more attempts while busy all collapse into one request;
// store->writes == 1 shows the token was saved once.
TEST_F(AuthScreenFlowTest, EnterWhileARequestIsInFlightSendsNoSecondRequest) {
  server.on("POST", kLogin, signedIn().held());
  start();
  fill(QStringLiteral("夜猫子"), QStringLiteral("secret-123"));
  pressEnter();
  pressEnter();
  ASSERT_TRUE(server.waitForRequests(1));
  // heldCount() == 1 proves the server is holding the reply, so the busy checks run during the
  // request and not after it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() == 1; }, 5000));

  // Busy while the server holds its answer; Enter still reaches the field.
  EXPECT_TRUE(auth().busy);
  EXPECT_TRUE(submitButton()->busy());
  EXPECT_FALSE(submitButton()->isEnabled());
  EXPECT_FALSE(find<AppTextButton>("authModeButton")->isEnabled());
  // Both submit paths are tried while busy: Enter on the editor and a click on the disabled
  // button.
  pressEnter();
  QTest::mouseClick(submitButton(), Qt::LeftButton);

  server.releaseHeld();
  ASSERT_TRUE(QTest::qWaitFor([&] { return router().location() == "/channels"; }, 5000));
  EXPECT_EQ(requestsTo(kLogin), 1);
  EXPECT_EQ(store->writes, 1);
}

}  // namespace
}  // namespace qorvel::test
