/*
 * Saves a picture of the sign-in screen for each pairing of theme, width and form state, twelve
 * rows in all. Each row builds a standalone AuthScreen on a container with an empty in-memory
 * token store and waits for restoring to end. It then writes a hand-made AuthState into the auth
 * notifier: a server error with a too-short password flagged, or busy with a filled form. The
 * picture is taken once both field labels have settled, and the test also pins which widths get
 * the desktop layout.
 */
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_text_field.h"
#include "features/auth/auth_screen.h"
#include "tests/app/support/memory_token_store.h"
#include "tests/app/support/shot_names.h"
#include "tests/support/screenshot.h"

#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

// name is appended to "auth-" to form the saved picture's name.
struct ShotRow {
  const char* name;
  bool dark;
  int width;
  const char* state;  // "empty", "error" or "busy"
};

void type(AuthScreen& screen, const char* field, const QString& text) {
  QLineEdit* editor = screen.findChild<AppTextField*>(QString::fromLatin1(field))->editor();
  editor->setFocus();
  // Key events carry the text, so non-ASCII input takes the user's path too.
  QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, text, Qt::NoModifier);
}

class AuthScreenShotTest : public ::testing::TestWithParam<ShotRow> {};

TEST_P(AuthScreenShotTest, IsSaved) {
  const ShotRow& row = GetParam();
  applyAppTheme(row.dark ? AppTheme::dark() : AppTheme::light());
  state::Container container{
      {tokenStoreProvider.overrideWithValue(std::make_shared<test::MemoryTokenStore>())}};
  AuthScreen screen(container);
  // Restoring (no stored token) ends loading first, so it cannot overwrite the state set below.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return container.read(authProvider).status != AuthStatus::loading; }, 5000));
  screen.resize(row.width, 780);
  screen.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));

  const QString state = QString::fromLatin1(row.state);
  // next starts from the current state, so the fields not set here keep their restored values;
  // status is forced to signedOut for every row.
  AuthState next = container.read(authProvider);
  next.status = AuthStatus::signedOut;
  if (state == QStringLiteral("error")) {
    next.error = QStringLiteral("用户名或密码错误");
    type(screen, "nicknameField", QStringLiteral("夜猫子"));
    // A three-character password followed by validate() puts the password field's own length error
    // on screen beside the server's error line.
    type(screen, "passwordField", QStringLiteral("123"));
    screen.findChild<AppTextField*>(QStringLiteral("passwordField"))->validate();
  }
  if (state == QStringLiteral("busy")) {
    next.busy = true;
    type(screen, "nicknameField", QStringLiteral("夜猫子"));
    type(screen, "passwordField", QStringLiteral("12345678"));
  }
  // The state is set after typing, so the picture shows the typed text together with the error or
  // busy look.
  container.notifier(authProvider).setState(next);
  if (state != QStringLiteral("empty")) {
    // Typing floats the labels with a short animation; picture the settled form.
    for (const char* name : {"nicknameField", "passwordField"}) {
      auto* field = screen.findChild<AppTextField*>(QString::fromLatin1(name));
      ASSERT_TRUE(QTest::qWaitFor([field] { return field->labelFloating(); }, 2000)) << name;
    }
  }
  // Lets pending layout and paint events run before the picture is taken.
  QCoreApplication::processEvents();

  // The desktop layout starts at 1024 wide, so the 1280 rows get it and the 420 rows do not.
  EXPECT_EQ(screen.desktopLayout(), row.width >= 1024);
  EXPECT_TRUE(qorvel::testing::saveScreenshot(screen, QStringLiteral("auth-") + row.name));
}

INSTANTIATE_TEST_SUITE_P(States, AuthScreenShotTest,
                         ::testing::Values(ShotRow{"dark-desktop-empty", true, 1280, "empty"},
                                         ShotRow{"dark-desktop-error", true, 1280, "error"},
                                         ShotRow{"dark-desktop-busy", true, 1280, "busy"},
                                         ShotRow{"dark-mobile-empty", true, 420, "empty"},
                                         ShotRow{"dark-mobile-error", true, 420, "error"},
                                         ShotRow{"dark-mobile-busy", true, 420, "busy"},
                                         ShotRow{"light-desktop-empty", false, 1280, "empty"},
                                         ShotRow{"light-desktop-error", false, 1280, "error"},
                                         ShotRow{"light-desktop-busy", false, 1280, "busy"},
                                         ShotRow{"light-mobile-empty", false, 420, "empty"},
                                         ShotRow{"light-mobile-error", false, 420, "error"},
                                         ShotRow{"light-mobile-busy", false, 420, "busy"}),
                         test::ShotName());

}  // namespace
}  // namespace qorvel
