/*
 * Tests how preferences are kept in a QSettings INI file inside a temporary directory, checking
 * readStoredPreferences and writeStoredPreferences against the raw text stored under
 * kPreferencesStorageKey. The fixture writes that text directly and syncs it, and tests reopen
 * store_ before reading back so the checks go through the file. The parameterized suite fixes
 * which unreadable texts are left in place after a failed read and which are deleted.
 */
#include "core/preferences/preferences_storage.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

class PreferencesStorageTest : public testing::Test {
 protected:
  QTemporaryDir dir_;
  // Members are initialized in declaration order, so dir_ must come before path_, and path_ before
  // store_, which opens that path.
  QString path_ = dir_.filePath(QStringLiteral("prefs.ini"));
  std::unique_ptr<QSettings> store_ = open();

  std::unique_ptr<QSettings> open() {
    return std::make_unique<QSettings>(path_, QSettings::IniFormat);
  }
  void storeText(const QString& text) {
    store_->setValue(QString::fromLatin1(kPreferencesStorageKey), text);
    // Flushes to the file so a QSettings reopened on the same path sees the text.
    store_->sync();
  }
  QVariant storedValue() { return store_->value(QString::fromLatin1(kPreferencesStorageKey)); }
};

TEST_F(PreferencesStorageTest, NothingStoredGivesNothing) {
  EXPECT_EQ(readStoredPreferences(*store_), std::nullopt);
  EXPECT_FALSE(store_->contains(QString::fromLatin1(kPreferencesStorageKey)));
}

TEST_F(PreferencesStorageTest, WrittenRecordIsReadBackAfterReopening) {
  // The values hold a comma, an equals sign, quotes and non-Latin text, checking that they survive
  // the INI encoding unchanged.
  const UserPreferences p = UserPreferences{}.copyWith(
      {.themeMode = ThemeMode::light,
       .participantVolumes = QMap<QString, double>{{QStringLiteral("a,b=c"), 0.5}},
       .pttKey = QStringLiteral("Key\"V\""),
       .lastChannelId = QStringLiteral("频道 1")});
  writeStoredPreferences(*store_, p);
  // Replacing the writer with a fresh QSettings makes the read below come from the file.
  store_ = open();

  const auto loaded = readStoredPreferences(*store_);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->toJson(), p.toJson());
  // The stored text is the record's JSON, keys in their fixed order.
  EXPECT_EQ(storedValue().toString().toStdString(), p.toJson().dump());
}

TEST_F(PreferencesStorageTest, StoredRecordIsReadByTheRules) {
  // mic_gain 3 is above its range and reads back as 2.0; the keys left out take their defaults.
  storeText(QStringLiteral(R"({"mic_gain": 3, "theme_mode": "light"})"));
  const auto loaded = readStoredPreferences(*store_);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->micGain, 2.0);
  EXPECT_EQ(loaded->themeMode, ThemeMode::light);
}

// JSON that is not an object is ignored and kept; anything broken is removed.
struct StoredTextRow {
  const char* name;
  const char* text;
  // True when a failed read must also delete the stored key, not just give nullopt.
  bool removed;
};

class StoredTextTest : public PreferencesStorageTest,
                       public testing::WithParamInterface<StoredTextRow> {};

TEST_P(StoredTextTest, GivesNothingAndIsKeptOrRemoved) {
  storeText(QString::fromUtf8(GetParam().text));
  EXPECT_EQ(readStoredPreferences(*store_), std::nullopt);
  // Reopening shows whether the removal done by the read actually reached the file.
  store_ = open();
  if (GetParam().removed) {
    EXPECT_FALSE(storedValue().isValid());
  } else {
    EXPECT_EQ(storedValue().toString(), QString::fromUtf8(GetParam().text));
  }
}

// JSON that parses to a list, number or null is kept. Text that does not parse, empty text, and an
// object with a wrongly typed field are removed.
INSTANTIATE_TEST_SUITE_P(
    Texts, StoredTextTest,
    testing::Values(
        StoredTextRow{"JsonList", R"([{"theme_mode": "light"}])", false},
        StoredTextRow{"JsonNumber", "42", false}, StoredTextRow{"JsonNull", "null", false},
        StoredTextRow{"NotJson", "{theme_mode: light", true}, StoredTextRow{"Empty", "", true},
        StoredTextRow{"PttKeyNumber", R"({"ptt_key": 86, "theme_mode": "light"})", true},
        StoredTextRow{"EchoCancellationText", R"({"echo_cancellation": "on"})", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qorvel
