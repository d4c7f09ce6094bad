/*
 * Drives a standalone AuthScreen, with no router or network. The tests write AuthState straight
 * into the auth notifier and send real key and mouse events. The fixture swaps in a launcher that
 * records URLs instead of opening them, plus an empty in-memory token store. It shows the screen
 * at 420 by 760 in the dark theme, waits for restoring to leave loading, then sets a plain
 * signed-out state. The tests cover the field checks on submit, the mode switch, the error line,
 * busy, the password eye, the layouts around 1024 wide, focus order, repaint on blur, window sizes
 * and the consent line.
 */
#include "features/auth/auth_screen.h"
#include "core/announcements/url_launcher.h"
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/app_text_line.h"
#include "features/auth/auth_intro_panel.h"
#include "tests/app/support/memory_token_store.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPaintEvent>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

// Records each URL and reports success without opening anything, so a test can assert that nothing
// was opened.
class RecordingLauncher : public UrlLauncher {
 public:
  bool open(const QUrl& url, Mode) override {
    opened.append(url);
    return true;
  }
  QList<QUrl> opened;
};

class AuthScreenTest : public testing::Test {
 protected:
  // Kept as a member so tests can read opened; the container is given this same shared instance
  // through its override.
  std::shared_ptr<RecordingLauncher> launcher_ = std::make_shared<RecordingLauncher>();
  // Declared after launcher_ so the launcher exists when the container is built, since members
  // initialise in declaration order.
  state::Container container_{
      {urlLauncherProvider.overrideWithValue(launcher_),
       tokenStoreProvider.overrideWithValue(std::make_shared<test::MemoryTokenStore>())}};
  // Built in SetUp after the container exists, and destroyed before it, because members are
  // destroyed in reverse order.
  std::unique_ptr<AuthScreen> screen_;

  void SetUp() override {
    applyAppTheme(AppTheme::dark());
    screen_ = std::make_unique<AuthScreen>(container_);
    screen_->resize(420, 760);
    screen_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen_.get()));
    // Restoring ends loading first, so it cannot overwrite the states the tests set.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return container_.read(authProvider).status != AuthStatus::loading; }, 5000));
    // Replaces whatever restoring left, so every test starts from the same signed-out state.
    signedOut();
  }

  // Builds a fresh AuthState rather than editing the current one, so every field not set here
  // takes its default.
  void signedOut(std::optional<QString> error = std::nullopt, bool busy = false) {
    AuthState s;
    s.status = AuthStatus::signedOut;
    s.error = std::move(error);
    s.busy = busy;
    container_.notifier(authProvider).setState(s);
  }
  template <class W>
  W* find(const char* name) {
    W* w = screen_->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  AppTextField* field(const char* name) { return find<AppTextField>(name); }
  // Clears the editor first, so a second call on the same field replaces its text; the whole text
  // goes in as one key event, which lets non-ASCII input work.
  void type(const char* name, const QString& text) {
    QLineEdit* editor = field(name)->editor();
    editor->setFocus();
    editor->clear();
    QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, text, Qt::NoModifier);
  }
  void clickSubmit() { QTest::mouseClick(find<AppButton>("authSubmitButton"), Qt::LeftButton); }
  QLabel* errorLine() { return find<QLabel>("authErrorText"); }
  // The introduction is made only once a wide window shows it.
  bool introShown() {
    auto* intro = screen_->findChild<AuthIntroPanel*>();
    return intro != nullptr && intro->isVisible();
  }
};

// Each error is nullopt when that field must show nothing after submit.
struct FieldRow {
  const char* name;
  QString nickname;
  QString password;
  std::optional<QString> nicknameError;
  std::optional<QString> passwordError;
};

class AuthFieldCheckTest : public AuthScreenTest, public testing::WithParamInterface<FieldRow> {};

// An error appears only after submit, which shows the checks are not run while typing.
TEST_P(AuthFieldCheckTest, ShowsEachFieldsErrorOnSubmit) {
  const FieldRow& row = GetParam();
  type("nicknameField", row.nickname);
  type("passwordField", row.password);
  // Nothing is checked while typing.
  EXPECT_EQ(field("nicknameField")->errorText(), std::nullopt);
  clickSubmit();
  EXPECT_EQ(field("nicknameField")->errorText(), row.nicknameError);
  EXPECT_EQ(field("passwordField")->errorText(), row.passwordError);
}

const QString kShort = QStringLiteral("用户名至少需要 2 个字符");
const QString kLong = QStringLiteral("用户名最多 50 个字符");
const QString kChars = QStringLiteral("仅支持中文、字母、数字、下划线和短横线");
const QString kPassword = QStringLiteral("密码至少需要 8 位");

// BothEmpty shows that both fields are checked on a single submit; EightBlanksPass shows the
// screen passes the password untrimmed, as the rule does.
INSTANTIATE_TEST_SUITE_P(
    Table, AuthFieldCheckTest,
    testing::Values(FieldRow{"OneLetter", QStringLiteral("a"), QStringLiteral("12345678"), kShort,
                             std::nullopt},
                    FieldRow{"TwoLettersInBlanks", QStringLiteral(" ab "),
                             QStringLiteral("12345678"), std::nullopt, std::nullopt},
                    FieldRow{"FiftyOneLetters", QString(51, QLatin1Char('x')),
                             QStringLiteral("12345678"), kLong, std::nullopt},
                    FieldRow{"MixedChinese", QStringLiteral("夜猫子_Ghost-07"),
                             QStringLiteral("12345678"), std::nullopt, std::nullopt},
                    FieldRow{"BlankInside", QStringLiteral("ab cd"), QStringLiteral("12345678"),
                             kChars, std::nullopt},
                    FieldRow{"Exclamation", QStringLiteral("ab!"), QStringLiteral("12345678"),
                             kChars, std::nullopt},
                    FieldRow{"SevenCharacterPassword", QStringLiteral("小鹿"),
                             QStringLiteral("1234567"), std::nullopt, kPassword},
                    FieldRow{"EightBlanksPass", QStringLiteral("小鹿"), QStringLiteral("        "),
                             std::nullopt, std::nullopt},
                    FieldRow{"BothEmpty", QString(), QString(), kShort, kPassword}),
    [](const auto& info) { return std::string(info.param.name); });

// The error lives in the auth state, not in the mode, so switching to registration keeps the error
// line and both texts; a second click returns to sign-in.
TEST_F(AuthScreenTest, SwitchingModeKeepsTextAndError) {
  type("nicknameField", QStringLiteral("小鹿"));
  type("passwordField", QStringLiteral("secret-123"));
  signedOut(QStringLiteral("用户名或密码错误"));
  auto* submit = find<AppButton>("authSubmitButton");
  EXPECT_EQ(submit->label(), QStringLiteral("登录"));

  QTest::mouseClick(find<AppTextButton>("authModeButton"), Qt::LeftButton);
  EXPECT_TRUE(screen_->registering());
  EXPECT_EQ(submit->label(), QStringLiteral("创建账号"));
  EXPECT_EQ(find<AppTextButton>("authModeButton")->text(), QStringLiteral("已有账号？登录"));
  EXPECT_EQ(field("nicknameField")->text(), QStringLiteral("小鹿"));
  EXPECT_EQ(field("passwordField")->text(), QStringLiteral("secret-123"));
  EXPECT_TRUE(errorLine()->isVisible());
  EXPECT_EQ(errorLine()->text(), QStringLiteral("用户名或密码错误"));

  QTest::mouseClick(find<AppTextButton>("authModeButton"), Qt::LeftButton);
  EXPECT_FALSE(screen_->registering());
  EXPECT_EQ(find<AppTextButton>("authModeButton")->text(), QStringLiteral("注册账号"));
}

// Markup in the error is shown as literal characters, and clearing the error hides the line again.
TEST_F(AuthScreenTest, ErrorLineIsPlainText) {
  EXPECT_FALSE(errorLine()->isVisible());
  signedOut(QStringLiteral("<img src=x><a href=\"https://evil\">点此</a>"));
  EXPECT_TRUE(errorLine()->isVisible());
  EXPECT_EQ(errorLine()->textFormat(), Qt::PlainText);
  EXPECT_EQ(errorLine()->text(), QStringLiteral("<img src=x><a href=\"https://evil\">点此</a>"));
  signedOut();
  EXPECT_FALSE(errorLine()->isVisible());
}

// busy disables both buttons, and clearing it enables them again.
TEST_F(AuthScreenTest, BusyDisablesSubmitAndModeSwitch) {
  signedOut(std::nullopt, /*busy=*/true);
  auto* submit = find<AppButton>("authSubmitButton");
  EXPECT_TRUE(submit->busy());
  EXPECT_FALSE(submit->isEnabled());
  EXPECT_FALSE(find<AppTextButton>("authModeButton")->isEnabled());
  signedOut();
  EXPECT_FALSE(submit->busy());
  EXPECT_TRUE(find<AppTextButton>("authModeButton")->isEnabled());
}

// Each click flips the echo mode and the tooltip together.
TEST_F(AuthScreenTest, EyeButtonShowsAndHidesThePassword) {
  auto* eye = find<QToolButton>("passwordVisibilityButton");
  QLineEdit* editor = field("passwordField")->editor();
  EXPECT_EQ(editor->echoMode(), QLineEdit::Password);
  EXPECT_EQ(eye->toolTip(), QStringLiteral("显示密码"));
  QTest::mouseClick(eye, Qt::LeftButton);
  EXPECT_EQ(editor->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(eye->toolTip(), QStringLiteral("隐藏密码"));
  QTest::mouseClick(eye, Qt::LeftButton);
  EXPECT_EQ(editor->echoMode(), QLineEdit::Password);
}

// 1023 and 1024 sit on either side of the desktop threshold. The narrow layout shows the hero tile
// and the consent line. The desktop layout hides them and shows the introduction, with a 520-wide
// form pane holding a form at most 380 wide.
TEST_F(AuthScreenTest, NarrowAndDesktopLayouts) {
  screen_->resize(1023, 760);
  EXPECT_FALSE(screen_->desktopLayout());
  EXPECT_TRUE(find<QLabel>("authHeroTile")->isVisible());
  EXPECT_TRUE(find<QLabel>("authConsent")->isVisible());
  EXPECT_FALSE(introShown());

  screen_->resize(1024, 760);
  EXPECT_TRUE(screen_->desktopLayout());
  EXPECT_FALSE(find<QLabel>("authHeroTile")->isVisible());
  EXPECT_FALSE(find<QLabel>("authConsent")->isVisible());
  EXPECT_TRUE(introShown());
  // Lets the layout settle before the pane widths are read.
  QCoreApplication::processEvents();
  EXPECT_EQ(find<QWidget>("authFormPane")->width(), 520);
  EXPECT_LE(find<QWidget>("authForm")->width(), 380);

  screen_->resize(1023, 760);
  EXPECT_FALSE(screen_->desktopLayout());
  EXPECT_TRUE(find<QLabel>("authHeroTile")->isVisible());
  EXPECT_TRUE(find<QLabel>("authConsent")->isVisible());
  EXPECT_FALSE(introShown());
}

// Shown wide first, the narrow heading and the consent line appear only when the window
// narrows, in the mode chosen meanwhile.
TEST_F(AuthScreenTest, ANarrowingWindowShowsTheNarrowHeadingInTheCurrentMode) {
  // A second screen on the fixture's container, shown at 1280 from the start instead of the
  // fixture's 420.
  AuthScreen wide(container_);
  wide.resize(1280, 760);
  wide.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&wide));
  ASSERT_TRUE(wide.desktopLayout());
  QTest::mouseClick(wide.findChild<AppTextButton*>(QStringLiteral("authModeButton")),
                    Qt::LeftButton);
  ASSERT_TRUE(wide.registering());

  wide.resize(420, 760);
  EXPECT_FALSE(wide.desktopLayout());
  auto* tile = wide.findChild<QLabel*>(QStringLiteral("authHeroTile"));
  ASSERT_NE(tile, nullptr);
  EXPECT_TRUE(tile->isVisible());
  EXPECT_TRUE(wide.findChild<QLabel*>(QStringLiteral("authConsent"))->isVisible());
  // Collects the text of visible QLabel and AppTextLine children, since a heading may be either
  // type.
  QStringList shown;
  for (const QLabel* label : wide.findChildren<QLabel*>()) {
    if (label->isVisible()) shown.append(label->text());
  }
  for (const AppTextLine* line : wide.findChildren<AppTextLine*>()) {
    if (line->isVisible()) shown.append(line->text());
  }
  EXPECT_TRUE(shown.contains(QStringLiteral("注册以加入你的战队")))
      << shown.join(u'|').toStdString();
  EXPECT_FALSE(shown.contains(QStringLiteral("创建账号"))) << "the desktop heading stays hidden";
  EXPECT_FALSE(wide.findChild<AuthIntroPanel*>()->isVisible());
}

// Focus starts on the nickname editor; Tab then moves through the password editor, the submit
// button and the mode button.
TEST_F(AuthScreenTest, OpensWithTheNameFocusedAndTabsThroughTheFormInOrder) {
  // The window must be active, or focus and Tab would not behave as they do for a user.
  QApplication::setActiveWindow(screen_.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(screen_.get()));
  QLineEdit* name = field("nicknameField")->editor();
  EXPECT_EQ(screen_->focusWidget(), name);

  const QList<QWidget*> expected = {field("passwordField")->editor(),
                                    find<AppButton>("authSubmitButton"),
                                    find<QWidget>("authModeButton")};
  for (QWidget* next : expected) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                        : "nothing");
  }
}

// Counts the paints that reach one point of a widget (its frame, say).
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QPoint point) : point_(point) {}
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint &&
        static_cast<QPaintEvent*>(event)->region().contains(point_))
      ++paints;
    // Never consumes the event, so painting goes on as usual.
    return false;
  }

 private:
  QPoint point_;
};

// Tab moves focus away from a field that holds text; a paint reaching the frame's edge is taken as
// the frame being redrawn.
TEST_F(AuthScreenTest, AFieldLeftWithTextIsRepaintedWithoutItsFocusFrame) {
  QApplication::setActiveWindow(screen_.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(screen_.get()));
  AppTextField* name = field("nicknameField");
  type("nicknameField", QStringLiteral("ann"));
  QTest::qWait(250);  // the label has floated
  QWidget* box = name->editor()->parentWidget();
  PaintCounter counter(QPoint(1, box->height() / 2));  // the left edge of the frame
  box->installEventFilter(&counter);
  QTest::keyClick(name->editor(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), field("passwordField")->editor());
  // The label stays floated, but the frame must lose its focus colour.
  EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 1000));
  box->removeEventFilter(&counter);
}

TEST_F(AuthScreenTest, TheWindowTakesEverySizeTheWindowClassesAllow) {
  // Smallest and largest widths of each class, in a short and a tall window; the
  // screen is the window here, so its layout's minimum would refuse a size.
  const int widths[] = {360, 599, 600, 1023, 1024, 1440, 1441, 1920};
  // Each width pair straddles a class edge, for example 1023 and 1024 around the desktop switch;
  // every width is tried at 380 and at 1080 high.
  for (const int height : {380, 1080}) {
    for (const int width : widths) {
      screen_->resize(width, height);
      QCoreApplication::processEvents();
      // The screen must take the exact size asked for; a layout minimum larger than it would keep
      // it from doing so.
      EXPECT_EQ(screen_->size(), QSize(width, height));
      if (screen_->desktopLayout()) {
        // A short window scrolls the introduction instead of clipping its headline.
        auto* intro = screen_->findChild<AuthIntroPanel*>();
        EXPECT_GE(intro->height(), intro->minimumSizeHint().height()) << width << "x" << height;
      }
    }
    // Narrowing from the widest layout reaches the narrowest in one go.
    screen_->resize(1920, height);
    QCoreApplication::processEvents();
    screen_->resize(360, height);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen_->width(), 360);
  }
}

// The consent line is plain text, and a click on it sends no URL to the recording launcher.
TEST_F(AuthScreenTest, TheConsentLineIsPlainTextNotLinks) {
  auto* consent = find<QLabel>("authConsent");
  EXPECT_EQ(consent->text(), QStringLiteral("登录即代表同意 隐私政策 · 用户协议"));
  EXPECT_EQ(consent->textFormat(), Qt::PlainText);
  QTest::mouseClick(consent, Qt::LeftButton, {}, consent->rect().center());
  EXPECT_TRUE(launcher_->opened.isEmpty());
}

}  // namespace
}  // namespace qorvel
