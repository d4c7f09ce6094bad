/*
 * Tests UserPreferencesController inside a state::Container, where userPreferencesProvider is
 * overridden so that each controller built owns a new QSettings on the temporary INI file. The
 * controller takes the stored record as its first state and writes the whole record on each
 * update. Each update also notifies the container's listeners. themeModeProvider and
 * followThemeMode derive the theme mode, the current AppTheme and the application palette from
 * that state. The fixture's helpers open their own QSettings on the same path, so they inspect the
 * file apart from the controller.
 */
#include "core/preferences/user_preferences_controller.h"
#include "core/preferences/preferences_storage.h"
#include "core/preferences/theme_mode_controller.h"
#include "design_system/theme/app_theme.h"
#include "design_system/theme/theme_binding.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

class PreferencesControllerTest : public testing::Test {
 protected:
  QTemporaryDir dir_;
  QString path_ = dir_.filePath(QStringLiteral("prefs.ini"));

  std::unique_ptr<QSettings> open() {
    return std::make_unique<QSettings>(path_, QSettings::IniFormat);
  }
  void storeText(const QString& text) {
    // The temporary QSettings is destroyed at the end of the statement, and its destructor writes
    // the pending value to the file.
    open()->setValue(QString::fromLatin1(kPreferencesStorageKey), text);
  }
  QVariant storedValue() { return open()->value(QString::fromLatin1(kPreferencesStorageKey)); }
  // Throws if the stored text is not JSON, so it is used only after an update has written the
  // record.
  Json storedJson() { return Json::parse(storedValue().toString().toStdString()); }

  std::unique_ptr<state::Container> makeContainer() {
    // Because the factory makes a fresh controller and QSettings per container, a second container
    // reads what an earlier one wrote.
    return std::make_unique<state::Container>(
        std::vector<state::Override>{userPreferencesProvider.overrideWith(
            [this] { return std::make_unique<UserPreferencesController>(open()); })});
  }
};

TEST_F(PreferencesControllerTest, FreshStoreGivesDefaultsAndFirstUpdateWritesEveryKey) {
  auto c = makeContainer();
  EXPECT_EQ(c->read(userPreferencesProvider).toJson(), UserPreferences{}.toJson());
  // Reading the defaults writes nothing; the key stays absent until the first update.
  EXPECT_FALSE(storedValue().isValid());

  auto& controller = c->notifier(userPreferencesProvider);
  controller.update(controller.state().copyWith({.micGain = 1.5}));

  const Json stored = storedJson();
  // All 26 keys are written, including null ids, even though only mic_gain changed.
  ASSERT_EQ(stored.size(), 26u);
  // The first and last keys show the Json type keeps the order toJson inserts them in.
  EXPECT_EQ(stored.begin().key(), "theme_mode");
  EXPECT_EQ((--stored.end()).key(), "last_channel_id");
  for (const char* key :
       {"audio_input_id", "audio_output_id", "last_community_id", "last_channel_id"}) {
    EXPECT_TRUE(stored.contains(key) && stored[key].is_null()) << key;
  }
  EXPECT_EQ(stored["mic_gain"], 1.5);
  EXPECT_EQ(stored, UserPreferences{}.copyWith({.micGain = 1.5}).toJson());
}

TEST_F(PreferencesControllerTest, StoredRecordIsTheFirstState) {
  // mic_gain 3 is clamped to 2.0, and the stored theme mode also becomes the first value of
  // themeModeProvider.
  storeText(QStringLiteral(R"({"theme_mode": "light", "mic_gain": 3, "ptt_key": "KeyB"})"));
  auto c = makeContainer();
  const UserPreferences p = c->read(userPreferencesProvider);
  EXPECT_EQ(p.themeMode, ThemeMode::light);
  EXPECT_EQ(p.micGain, 2.0);
  EXPECT_EQ(p.pttKey, QStringLiteral("KeyB"));
  EXPECT_EQ(c->read(themeModeProvider), ThemeMode::light);
}

TEST_F(PreferencesControllerTest, MistypedRecordIsRemovedAndDefaultsStay) {
  // A numeric ptt_key is a type error. The controller deletes the stored record and starts from
  // the defaults.
  storeText(QStringLiteral(R"({"theme_mode": "light", "ptt_key": 86})"));
  auto c = makeContainer();
  EXPECT_EQ(c->read(userPreferencesProvider).toJson(), UserPreferences{}.toJson());
  EXPECT_FALSE(storedValue().isValid());
}

TEST_F(PreferencesControllerTest, StoredListIsIgnoredAndKept) {
  storeText(QStringLiteral(R"([{"theme_mode": "light"}])"));
  auto c = makeContainer();
  // dark is the default theme mode, which shows the list was not read as a record.
  EXPECT_EQ(c->read(userPreferencesProvider).themeMode, ThemeMode::dark);
  EXPECT_EQ(storedValue().toString(), QStringLiteral(R"([{"theme_mode": "light"}])"));
}

TEST_F(PreferencesControllerTest, EveryUpdateNotifiesAndTheLastOneStays) {
  auto c = makeContainer();
  int changes = 0;
  auto subscription =
      c->listen(userPreferencesProvider, [&](const UserPreferences&) { ++changes; });
  auto& controller = c->notifier(userPreferencesProvider);
  // Together with the two updates below, this gives three notifications, so updates are never
  // dropped as duplicates.
  controller.update(controller.state());  // the same values still count as a change
  controller.update(controller.state().copyWith({.lastChannelId = QStringLiteral("ch-1")}));
  controller.update(controller.state().copyWith({.lastChannelId = QStringLiteral("ch-2")}));
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(storedJson()["last_channel_id"], "ch-2");

  // A new run reads what the last update wrote.
  subscription.close();
  c.reset();
  auto next = makeContainer();
  EXPECT_EQ(next->read(userPreferencesProvider).lastChannelId, QStringLiteral("ch-2"));
}

TEST_F(PreferencesControllerTest, ThemeModeFollowsPreferencesAndStoresItsChoice) {
  auto c = makeContainer();
  EXPECT_EQ(c->read(themeModeProvider), ThemeMode::dark);

  // Setting the mode goes through the preferences, so the state, the record and the file all
  // change together.
  c->notifier(themeModeProvider).setMode(ThemeMode::light);
  EXPECT_EQ(c->read(themeModeProvider), ThemeMode::light);
  EXPECT_EQ(c->read(userPreferencesProvider).themeMode, ThemeMode::light);
  EXPECT_EQ(storedJson()["theme_mode"], "light");

  auto& preferences = c->notifier(userPreferencesProvider);
  // The reverse direction also holds: a preferences update moves the theme mode.
  preferences.update(preferences.state().copyWith({.themeMode = ThemeMode::system}));
  EXPECT_EQ(c->read(themeModeProvider), ThemeMode::system);
}

TEST_F(PreferencesControllerTest, AppliedThemeFollowsTheMode) {
  auto c = makeContainer();
  // The binding is held to the end of the test, spanning the mode change below.
  auto binding = followThemeMode(*c);
  // Addresses are compared, so current() must return one of the shared theme instances rather than
  // a copy.
  EXPECT_EQ(&AppTheme::current(), &AppTheme::dark());
  // The palette's Window colour is set from the applied theme's surface colour.
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), AppTheme::dark().colors.surface);

  c->notifier(themeModeProvider).setMode(ThemeMode::light);
  EXPECT_EQ(&AppTheme::current(), &AppTheme::light());
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), AppTheme::light().colors.surface);
}

}  // namespace
}  // namespace qorvel
