/*
 * Drives the real settings screen in a shown window against the scripted server from AuthFixture.
 * Preferences, URL opening, image picking and the installed version are swapped for test doubles.
 * Each test signs in through restore() with a scripted profile reply, opens the screen, then acts
 * on widgets and checks the stored preferences, the window's notice bar, the recorded requests and
 * the launched URLs. Asynchronous work is awaited by polling conditions, never by fixed sleeps,
 * except where nothing is expected to happen.
 */
#include "features/profile/settings_screen.h"

#include "core/announcements/announcement_providers.h"
#include "core/announcements/url_launcher.h"
#include "core/images/image_file_picker.h"
#include "core/preferences/theme_mode_controller.h"
#include "core/preferences/user_preferences_controller.h"
#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/overlay/app_notice.h"
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_avatar.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_text_field.h"
#include "features/profile/about_section.h"
#include "features/profile/account_section.h"
#include "features/profile/appearance_section.h"
#include "features/profile/profile_section.h"
#include "features/profile/screen_share_section.h"
#include "features/profile/settings_controls.h"
#include "features/profile/system_audio_section.h"
#include "features/profile/voice_defaults_section.h"
#include "tests/app/support/auth_fixture.h"
#include "tests/app/support/image_fixtures.h"
#include "tests/support/screenshot.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

using test::ScriptedReply;
using namespace std::chrono_literals;

// Records each URL it is asked to open and reports success without opening anything, so tests can
// check order and count.
class RecordingLauncher : public UrlLauncher {
 public:
  bool open(const QUrl& url, Mode) override {
    opened.append(url);
    return true;
  }
  QList<QUrl> opened;
};

// Picks one file the test wrote, or nothing.
class FixedPicker : public ImageFilePicker {
 public:
  // Returns whatever `path` holds when called; nullopt behaves like a cancelled picker.
  QCoro::Task<std::optional<QString>> pickImageFile(QStringList) override {
    const std::optional<QString> chosen = path;
    co_return chosen;
  }
  std::optional<QString> path;
};

class SettingsScreenTest : public test::AuthFixture {
 protected:
  // Preferences persist to an INI file in this test's temporary directory, so each test starts
  // empty and can read the file back. The package-info lambda reads `installedVersion` through
  // `this` each time the provider runs, so a test can change the installed version between checks.
  std::vector<state::Override> extraOverrides() override {
    const QString settings = dir.filePath("prefs.ini");
    return {
        userPreferencesProvider.overrideWith([settings] {
          return std::make_unique<UserPreferencesController>(
              std::make_unique<QSettings>(settings, QSettings::IniFormat));
        }),
        urlLauncherProvider.overrideWithValue(std::static_pointer_cast<UrlLauncher>(launcher)),
        imageFilePickerProvider.overrideWithValue(std::static_pointer_cast<ImageFilePicker>(picker)),
        packageInfoProvider.overrideWith([this](state::Ref) -> QCoro::Task<PackageInfo> {
          co_return PackageInfo::fromVersionText(installedVersion);
        }),
    };
  }

  // Signed in as "Ann" with `user` as the server's record of her.
  void signIn(Json user = Json{{"id", "u1"}, {"nickname", "Ann"}}) {
    // With a stored token, restore() asks /me for the user. The scripted reply therefore decides
    // the signed-in profile and its permissions.
    store->token = "tok";
    server.on("GET", "/api/v1/me", ScriptedReply::json({{"data", user}}));
    restore();
    ASSERT_EQ(auth().status, AuthStatus::signedIn);
  }

  // A fixed dark theme and 520x900 size keep screenshots comparable. Waiting for exposure makes
  // isVisible() checks meaningful.
  SettingsScreen& open() {
    applyAppTheme(AppTheme::dark());
    window = std::make_unique<QWidget>();
    window->resize(520, 900);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    screen = std::make_unique<SettingsScreen>(*container, window.get());
    layout->addWidget(screen.get());
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return *screen;
  }

  UserPreferences prefs() { return container->read(userPreferencesProvider); }
  QString notice() { return AppNoticeBar::forWindow(window.get())->text(); }
  // Returns at once when the condition already holds; otherwise it spins the event loop for up to
  // `ms` milliseconds.
  static bool waitFor(const std::function<bool()>& condition, int ms = 5000) {
    return condition() || QTest::qWaitFor(condition, ms);
  }
  int requests(const QByteArray& verb, const QString& path) {
    int n = 0;
    // Adds each match as 0 or 1.
    for (const auto& r : server.requests()) n += r.verb == verb && r.path == path;
    return n;
  }
  // Keeps overwriting, so the newest match wins. A default-constructed request comes back when
  // none matched.
  test::RecordedRequest last(const QByteArray& verb, const QString& path) {
    test::RecordedRequest found;
    for (const auto& r : server.requests())
      if (r.verb == verb && r.path == path) found = r;
    return found;
  }
  AppDialog* topDialog() {
    AppDialogLayer* layer = AppDialogLayer::existing(window.get());
    // Null when no dialog layer was ever created for this window.
    return layer ? layer->topDialog() : nullptr;
  }
  void shoot(const QString& name) {
    EXPECT_TRUE(qorvel::testing::saveScreenshot(*window, name));
  }

  QTemporaryDir dir;
  std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
  std::shared_ptr<FixedPicker> picker = std::make_shared<FixedPicker>();
  QString installedVersion = "1.0.6+16";
  std::unique_ptr<QWidget> window;
  std::unique_ptr<SettingsScreen> screen;

  // The screen is a child of the window but owned by its own pointer. Resetting it first detaches
  // it, so the window's destructor does not delete it a second time. Both widgets are gone before
  // the fixture's own teardown runs.
  void TearDown() override {
    screen.reset();
    window.reset();
    AuthFixture::TearDown();
  }
};

// Installed "1.0.6+16" against remote 1.0.6 gives both the "(16)" version label and the up-to-date
// subtitle.
TEST_F(SettingsScreenTest, EightSectionsInTheirOrderWithTheStoredValues) {
  signIn();
  server.on("GET", "/api/v1/app/version", ScriptedReply::json({{"data", {{"latest_version", "1.0.6"}}}}));
  SettingsScreen& s = open();
  QStringList titles;
  for (SettingsSection* section : s.sections()) titles << section->title();
  EXPECT_EQ(titles, QStringList({"个人资料", "外观", "网络诊断", "语音默认", "屏幕共享默认", "系统音频", "账号", "关于与更新"}));
  EXPECT_EQ(s.findChild<QLabel*>("footer")->text(), "Qorvel · 设置");
  EXPECT_TRUE(s.backButton()->isHidden());  // no page under it here
  EXPECT_EQ(s.profile()->nicknameField()->text(), "Ann");
  // The counter is the trimmed length of the signed-in name over the 50-character limit.
  EXPECT_EQ(s.profile()->nicknameField()->counterText(), "3/50");
  EXPECT_EQ(s.profile()->avatar()->name(), "Ann");
  EXPECT_EQ(s.appearance()->themeSubtitle()->text(), "深色");
  EXPECT_EQ(s.voice()->outputVolume()->label(), "接收总音量 100%");
  EXPECT_EQ(s.voice()->micGain()->label(), "麦克风增益 100%（上限 200%）");
  EXPECT_EQ(s.voice()->noiseSuppression()->currentText(), "基础");
  EXPECT_TRUE(s.voice()->noiseHelp()->text().contains(QLatin1String(kWebRtcLibraryText)));
  EXPECT_EQ(s.screenShare()->quality()->currentText(), "标准（720p · 30 FPS）");
  EXPECT_TRUE(s.screenShare()->originalNote()->isVisible());
  // The update check starts by itself when the screen opens, so the subtitle is polled.
  ASSERT_TRUE(waitFor([&] { return s.about()->updateText()->text() == "已是最新（远端 1.0.6）"; }));
  EXPECT_EQ(s.about()->versionText()->text(), "1.0.6 (16)");
  shoot("settings-top");
}

// One notch of the wheel, turned towards the user, over the middle of `w`.
void turnWheel(QWidget* w) {
  // An angle delta of -120 on y is one standard notch (120 eighths of a degree), scrolling down,
  // towards the user.
  const QPointF at = QRectF(w->rect()).center();
  QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &event);
}

// An unfocused slider or drop-down must pass the wheel on, so scrolling the page never edits a
// setting by accident.
TEST_F(SettingsScreenTest, TheWheelChangesASliderOrDropDownOnlyOnceItHasFocus) {
  signIn();
  SettingsScreen& s = open();
  QSlider* volume = s.voice()->outputVolume()->slider();
  QComboBox* noise = s.voice()->noiseSuppression();
  const int volumeBefore = volume->value();
  const QString noiseBefore = noise->currentText();
  // Passing over them while scrolling the page leaves them and the stored values alone.
  turnWheel(volume);
  turnWheel(noise);
  EXPECT_EQ(volume->value(), volumeBefore);
  EXPECT_EQ(noise->currentText(), noiseBefore);
  EXPECT_EQ(prefs().outputVolume, 1.0);
  EXPECT_FALSE(volume->hasFocus());

  volume->setFocus();
  ASSERT_TRUE(waitFor([&] { return volume->hasFocus(); }));
  turnWheel(volume);
  // One notch down lowers the volume, and the change is stored straight away.
  EXPECT_LT(volume->value(), volumeBefore);
  EXPECT_LT(prefs().outputVolume, 1.0);
}

TEST_F(SettingsScreenTest, TheNoiseHelpNamesThePinnedEngine) {
  QFile package(QStringLiteral(QORVEL_SOURCE_DIR "/third_party/livekit-engine/package.json"));
  ASSERT_TRUE(package.open(QIODevice::ReadOnly));
  const Json json = Json::parse(package.readAll().toStdString());
  const std::string version = json["dependencies"]["@livekit/rtc-ffi-bindings-linux-x64-gnu"].get<std::string>();
  EXPECT_EQ(std::string(kWebRtcLibraryText), "LiveKit rtc-ffi " + version);
}

TEST_F(SettingsScreenTest, SwitchesAndChoicesStoreTheirValueAndHideWhatDependsOnThem) {
  signIn();
  SettingsScreen& s = open();
  AppearanceSection* a = s.appearance();
  a->trayRow()->toggle()->click();
  EXPECT_TRUE(prefs().closeHidesToTray);
  a->activityRow()->toggle()->click();
  EXPECT_FALSE(prefs().shareActivityStatus);
  a->themeChoice()->segment(1)->click();
  EXPECT_EQ(container->read(themeModeProvider), ThemeMode::light);
  EXPECT_EQ(a->themeSubtitle()->text(), "浅色");

  // The overlay's controls vanish with it and keep their values.
  a->overlaySize()->segment(2)->click();
  a->overlayPosition()->setCurrentIndex(4);
  // setCurrentIndex does not emit activated, which only fires for user choices, so the test emits
  // it to act as the user.
  emit a->overlayPosition()->activated(4);
  EXPECT_EQ(prefs().voiceOverlaySize, VoiceOverlaySize::large);
  EXPECT_EQ(prefs().voiceOverlayPosition, VoiceOverlayPosition::rightTop);
  a->overlayOpacity()->slider()->setValue(17);
  // Slider position 17 stores full opacity. Position 0 stores the 0.15 floor, shown as "15%" in
  // the tooltip.
  EXPECT_DOUBLE_EQ(prefs().voiceOverlayOpacity, 1.0);
  a->overlayOpacity()->slider()->setValue(0);
  EXPECT_DOUBLE_EQ(prefs().voiceOverlayOpacity, 0.15);
  EXPECT_EQ(a->overlayOpacity()->slider()->toolTip(), "15%");
  EXPECT_TRUE(a->overlayControls()->isVisible());
  // Turning the overlay off hides its controls but keeps size and position stored. Turning it back
  // on shows the earlier choice ("右上").
  a->overlayRow()->toggle()->click();
  EXPECT_FALSE(prefs().voiceOverlayEnabled);
  EXPECT_FALSE(a->overlayControls()->isVisible());
  EXPECT_EQ(prefs().voiceOverlaySize, VoiceOverlaySize::large);
  a->overlayRow()->toggle()->click();
  EXPECT_EQ(a->overlayPosition()->currentText(), "右上");

  VoiceDefaultsSection* v = s.voice();
  EXPECT_FALSE(v->sidetoneVolume()->isVisible());
  EXPECT_FALSE(v->pttControls()->isVisible());
  v->sidetone()->toggle()->click();
  EXPECT_TRUE(prefs().sidetoneEnabled);
  EXPECT_TRUE(v->sidetoneVolume()->isVisible());
  v->transmission()->segment(1)->click();
  EXPECT_EQ(prefs().transmissionMode, TransmissionMode::pushToTalk);
  EXPECT_TRUE(v->pttControls()->isVisible());
  // Push-to-talk starts on the key "V"; index 3 of the key list stores "Space".
  EXPECT_EQ(v->pttKey()->currentText(), "V");
  v->pttKey()->setCurrentIndex(3);
  emit v->pttKey()->activated(3);
  EXPECT_EQ(prefs().pttKey, "Space");
  // Slider position 30 stores a gain of 1.5, and the label follows at 150%.
  v->micGain()->slider()->setValue(30);
  EXPECT_DOUBLE_EQ(prefs().micGain, 1.5);
  EXPECT_EQ(v->micGain()->label(), "麦克风增益 150%（上限 200%）");
  v->noiseSuppression()->setCurrentIndex(3);
  emit v->noiseSuppression()->activated(3);
  EXPECT_EQ(prefs().noiseSuppressionMode, NoiseSuppressionMode::aiFull);
  v->echoCancellation()->toggle()->click();
  EXPECT_FALSE(prefs().echoCancellation);
  shoot("settings-voice");

  // A drop-down that comes back without a choice changes nothing.
  emit v->noiseSuppression()->activated(-1);
  EXPECT_EQ(prefs().noiseSuppressionMode, NoiseSuppressionMode::aiFull);

  ScreenShareSection* share = s.screenShare();
  share->quality()->setCurrentIndex(2);
  emit share->quality()->activated(2);
  EXPECT_EQ(prefs().screenShareQuality, "high");
  share->shareAudio()->toggle()->click();
  EXPECT_TRUE(prefs().screenShareAudio);
  // Stored on disk too.
  QSettings stored(dir.filePath("prefs.ini"), QSettings::IniFormat);
  // The preferences reached the INI file, not just memory.
  EXPECT_FALSE(stored.allKeys().isEmpty());
}

// Without the permission, the list holds only the four plain tiers and shows standard. The stored
// "original20k" stays untouched, so the choice returns if the permission is granted.
TEST_F(SettingsScreenTest, AnOriginalQualityWithoutThePermissionShowsStandardAndStaysStored) {
  signIn();
  auto& p = container->notifier(userPreferencesProvider);
  p.update(p.state().copyWith({.screenShareQuality = QStringLiteral("original20k")}));
  SettingsScreen& s = open();
  EXPECT_EQ(s.screenShare()->quality()->count(), 4);
  EXPECT_EQ(s.screenShare()->quality()->currentText(), "标准（720p · 30 FPS）");
  EXPECT_EQ(prefs().screenShareQuality, "original20k");
}

// The permission comes from the profile's can_original_screen_share flag in the /me reply.
TEST_F(SettingsScreenTest, AUserAllowedOriginalQualitySeesItsTiers) {
  signIn(Json{{"id", "u1"}, {"nickname", "Ann"}, {"can_original_screen_share", true}});
  auto& p = container->notifier(userPreferencesProvider);
  p.update(p.state().copyWith({.screenShareQuality = QStringLiteral("original20k")}));
  SettingsScreen& s = open();
  EXPECT_EQ(s.screenShare()->quality()->count(), 6);
  EXPECT_EQ(s.screenShare()->quality()->currentText(), "原画 20M（原画 · 60 FPS · 20 Mbps）");
  EXPECT_FALSE(s.screenShare()->originalNote()->isVisible());
  // A stored name that is no tier shows "standard".
  p.update(p.state().copyWith({.screenShareQuality = QStringLiteral("ultra")}));
  EXPECT_EQ(s.screenShare()->quality()->currentText(), "标准（720p · 30 FPS）");
}

// A nickname that fails the rules is reported locally and sends no PATCH.
TEST_F(SettingsScreenTest, TheUserNameIsCheckedTrimmedAndSaved) {
  signIn();
  SettingsScreen& s = open();
  ProfileSection* profile = s.profile();
  profile->nicknameField()->setText(" a ");
  profile->saveButton()->click();
  ASSERT_TRUE(waitFor([&] { return notice() == "用户名至少需要 2 个字符"; }));
  EXPECT_EQ(requests("PATCH", "/api/v1/me"), 0);
  // The field takes at most 50 characters.
  profile->nicknameField()->setText(QString(60, QLatin1Char('x')));
  EXPECT_EQ(profile->nicknameField()->text().size(), 50);

  server.on("PATCH", "/api/v1/me",
            ScriptedReply::json({{"data", {{"id", "u1"}, {"nickname", "小明"}}}}).withDelay(150ms));
  profile->nicknameField()->setText("  小明 ");
  profile->saveButton()->click();
  ASSERT_TRUE(waitFor([&] { return auth().busy; }));
  EXPECT_TRUE(profile->saveButton()->busy());
  EXPECT_FALSE(profile->nicknameField()->isEnabled());
  EXPECT_FALSE(s.account()->signOutButton()->isEnabled());
  ASSERT_TRUE(waitFor([&] { return notice() == "用户名已更新"; }));
  // The request carries the trimmed name, and the avatar takes the new name from the reply.
  EXPECT_EQ(last("PATCH", "/api/v1/me").json(), (Json{{"nickname", "小明"}}));
  EXPECT_EQ(profile->avatar()->name(), "小明");
  EXPECT_FALSE(profile->saveButton()->busy());

  // A server rejection shows the server's message and leaves the typed name in the field to
  // correct.
  server.on("PATCH", "/api/v1/me", ScriptedReply::json(422, {{"message", "用户名已被占用"}}));
  profile->nicknameField()->setText("小红");
  profile->saveButton()->click();
  ASSERT_TRUE(waitFor([&] { return notice() == "用户名已被占用"; }));
  EXPECT_EQ(profile->nicknameField()->text(), "小红");
}

TEST_F(SettingsScreenTest, TheAvatarIsPickedPreparedAndUploaded) {
  signIn();
  SettingsScreen& s = open();
  // Nothing picked: nothing happens.
  s.profile()->avatarButton()->click();
  QTest::qWait(50);
  EXPECT_EQ(requests("POST", "/api/v1/me/avatar"), 0);

  QTemporaryDir files;
  const QString png = files.filePath("me.png");
  ASSERT_TRUE(test::texturedImage(64, 64).save(png));
  picker->path = png;
  server.on("POST", "/api/v1/me/avatar",
            ScriptedReply::json({{"data", {{"id", "u1"}, {"nickname", "Ann"}, {"avatar_url", "https://img/a.jpg"}}}}));
  s.profile()->avatarButton()->click();
  ASSERT_TRUE(waitFor([&] { return notice() == "头像已更新"; }));
  EXPECT_EQ(requests("POST", "/api/v1/me/avatar"), 1);
  // The reply's avatar_url makes the avatar switch from initials to an image.
  EXPECT_TRUE(s.profile()->avatar()->wantsImage());

  // A file that is no image: the preparation's own text.
  const QString bad = files.filePath("bad.png");
  QFile out(bad);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write("not an image");
  out.close();
  picker->path = bad;
  s.profile()->avatarButton()->click();
  ASSERT_TRUE(waitFor([&] { return !notice().isEmpty() && notice() != "头像已更新"; }));
  EXPECT_EQ(requests("POST", "/api/v1/me/avatar"), 1);
}

TEST_F(SettingsScreenTest, APasswordChangeIsCheckedThenSentAndClearsOnlyOnSuccess) {
  signIn();
  SettingsScreen& s = open();
  AccountSection* a = s.account();
  const auto fill = [&](const char* current, const char* next, const char* confirmation) {
    a->currentPassword()->setText(current);
    a->newPassword()->setText(next);
    a->confirmPassword()->setText(confirmation);
  };
  EXPECT_EQ(a->currentPassword()->editor()->echoMode(), QLineEdit::Password);
  // Each click runs the local checks in the rules' order, and none sends a PUT.
  fill("", "12345678", "12345678");
  a->changeButton()->click();
  ASSERT_TRUE(waitFor([&] { return notice() == "请填写当前密码和新密码"; }));
  fill("old-pass", "1234567", "nope");
  a->changeButton()->click();
  ASSERT_TRUE(waitFor([&] { return notice() == "新密码至少需要 8 位"; }));
  fill("old-pass", "12345678", "12345670");
  a->changeButton()->click();
  ASSERT_TRUE(waitFor([&] { return notice() == "两次输入的密码不一致"; }));
  EXPECT_EQ(requests("PUT", "/api/v1/me/password"), 0);

  // The delay keeps the change in flight so the disabled fields and busy button can be seen.
  server.on("PUT", "/api/v1/me/password", ScriptedReply::json(422, {{"message", "当前密码不正确"}}).withDelay(150ms));
  fill("old-pass", "12345678", "12345678");
  a->changeButton()->click();
  ASSERT_TRUE(waitFor([&] { return a->changingPassword(); }));
  EXPECT_FALSE(a->currentPassword()->isEnabled());
  EXPECT_TRUE(a->changeButton()->busy());
  ASSERT_TRUE(waitFor([&] { return notice() == "当前密码不正确"; }));
  EXPECT_FALSE(a->changingPassword());
  // On failure all three fields keep their text, so the user can correct and resend.
  EXPECT_EQ(a->currentPassword()->text(), "old-pass");
  EXPECT_EQ(a->newPassword()->text(), "12345678");
  EXPECT_EQ(a->confirmPassword()->text(), "12345678");

  server.on("PUT", "/api/v1/me/password", ScriptedReply::empty());
  // The fields still hold the previous input, so this click resends the same passwords.
  a->changeButton()->click();
  ASSERT_TRUE(waitFor([&] { return notice() == "密码已更新"; }));
  EXPECT_EQ(last("PUT", "/api/v1/me/password").json(),
            (Json{{"current_password", "old-pass"}, {"password", "12345678"}, {"password_confirmation", "12345678"}}));
  // Only success clears the fields and re-enables them.
  EXPECT_TRUE(a->currentPassword()->text().isEmpty());
  EXPECT_TRUE(a->newPassword()->text().isEmpty());
  EXPECT_TRUE(a->confirmPassword()->text().isEmpty());
  EXPECT_TRUE(a->currentPassword()->isEnabled());
}

// Dismissing the confirmation keeps the session. Only the dialog's confirm button sends the logout
// and signs out.
TEST_F(SettingsScreenTest, SigningOutAsksFirst) {
  signIn();
  SettingsScreen& s = open();
  server.on("POST", "/api/v1/auth/logout", ScriptedReply::empty());
  s.account()->signOutButton()->click();
  ASSERT_TRUE(waitFor([&] { return topDialog() != nullptr; }));
  EXPECT_EQ(topDialog()->title(), "退出登录？");
  EXPECT_EQ(topDialog()->message(), "将断开当前语音并返回登录页。本地偏好设置会保留在本机。");
  topDialog()->dismiss();
  QTest::qWait(50);
  EXPECT_EQ(auth().status, AuthStatus::signedIn);

  s.account()->signOutButton()->click();
  // The dismissed dialog may still be on top while it closes, so the wait is for one that is not
  // closed.
  ASSERT_TRUE(waitFor([&] { return topDialog() != nullptr && !topDialog()->isClosed(); }));
  topDialog()->findChild<QAbstractButton*>("confirmButton")->click();
  ASSERT_TRUE(waitFor([&] { return auth().status == AuthStatus::signedOut; }));
}

TEST_F(SettingsScreenTest, TheUpdateCheckToastsWhatItFoundAndOpensTheDownload) {
  signIn();
  server.on("GET", "/api/v1/app/version", ScriptedReply::json(500, {{"message", "坏了"}}));
  SettingsScreen& s = open();
  // The automatic check meets a 500 error and ends on the click-to-check subtitle.
  ASSERT_TRUE(waitFor([&] { return s.about()->updateText()->text() == "点击检查"; }));

  server.on("GET", "/api/v1/app/version",
            ScriptedReply::json({{"data", {{"latest_version", "1.2.0"}, {"windows_download_url", "https://dl.example/q.exe"}}}}));
  s.about()->checkButton()->click();
  ASSERT_TRUE(waitFor([&] { return notice() == "发现新版本 1.2.0"; }));
  // A non-forced update with a Windows URL opens it exactly once.
  ASSERT_EQ(launcher->opened.size(), 1);
  EXPECT_EQ(launcher->opened[0], QUrl("https://dl.example/q.exe"));
  EXPECT_EQ(s.about()->updateText()->text(), "有新版本 1.2.0");

  server.on("GET", "/api/v1/app/version",
            ScriptedReply::json({{"data", {{"latest_version", "1.2.0"}, {"min_version", "1.1.0"}}}}));
  s.about()->checkButton()->click();
  ASSERT_TRUE(waitFor([&] { return notice() == "需要更新到 1.2.0，请联系管理员获取安装包"; }));
  EXPECT_EQ(launcher->opened.size(), 1);

  // The check re-reads package info, so the new installed version applies. Its build "0" is
  // dropped from the label.
  installedVersion = "1.2.0+0";
  server.on("GET", "/api/v1/app/version", ScriptedReply::json({{"data", {{"latest_version", "1.2.0"}}}}));
  s.about()->checkButton()->click();
  ASSERT_TRUE(waitFor([&] { return notice() == "已是最新版本 1.2.0"; }));
  EXPECT_EQ(s.about()->versionText()->text(), "1.2.0");
  shoot("settings-about");
}

TEST_F(SettingsScreenTest, LinksOpenTheWebHostsPages) {
  signIn();
  SettingsScreen& s = open();
  s.about()->linkButton("帮助中心")->click();
  s.about()->linkButton("隐私政策")->click();
  s.about()->linkButton("用户协议")->click();
  s.systemAudio()->helpButton()->click();
  QStringList paths;
  for (const QUrl& url : launcher->opened) paths << url.path();
  // Each link opens its own path on the web host, in the order clicked.
  EXPECT_EQ(paths, QStringList({"/help/", "/privacy.html", "/terms.html", "/help/game-volume-ducking.html"}));
  // Linux keeps no ducking setting: the failure text.
  s.systemAudio()->disableDuckingButton()->click();
  ASSERT_TRUE(waitFor([&] { return notice() == "设置失败，请打开系统声音设置 → 通信"; }));
}

}  // namespace
}  // namespace qorvel
