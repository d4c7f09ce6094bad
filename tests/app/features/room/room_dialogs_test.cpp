// The room's dialogs: the channel password form and its calls, the audio settings with their
// copies of the room's values, and the labelled volume slider.

#include "core/announcements/url_launcher.h"
#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/overlay/app_notice.h"
#include "design_system/theme/app_motion.h"
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_segmented_control.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/labeled_volume_slider.h"
#include "design_system/widgets/step_volume_slider.h"
#include "features/room/audio_settings_dialog.h"
#include "features/room/channel_password_dialog.h"
#include "tests/app/features/room/room_calls_fake.h"
#include "tests/app/features/room/voice_room_fixture.h"
#include "tests/support/screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace qorvel::test {
namespace {

TEST(LabeledVolumeSliderTest, StepsOfFivePercentUpToItsMaximum) {
  EXPECT_EQ(LabeledVolumeSlider::stepsFor(1), 20);
  EXPECT_EQ(LabeledVolumeSlider::stepsFor(2), 40);
  EXPECT_EQ(LabeledVolumeSlider::stepsFor(0.01), 1);
  EXPECT_EQ(LabeledVolumeSlider::stepsFor(5), 40);
  QList<double> moves;
  LabeledVolumeSlider gain(QStringLiteral("麦克风增益"), 1.5, 2, [&](double v) { moves << v; });
  EXPECT_EQ(gain.percentText(), QStringLiteral("150%"));
  EXPECT_EQ(gain.slider()->value(), 30);
  gain.slider()->setValue(31);
  EXPECT_EQ(moves, QList<double>{1.55});
  EXPECT_EQ(gain.percentText(), QStringLiteral("155%"));
  gain.slider()->setValue(40);
  EXPECT_EQ(gain.percentText(), QStringLiteral("200%"));
  // Shown clamped on the slider; 0.125 rounds half away from zero.
  LabeledVolumeSlider output(QStringLiteral("接收总音量"), 0.125, 1, {});
  EXPECT_EQ(output.percentText(), QStringLiteral("13%"));
  output.setValue(3);
  EXPECT_EQ(output.slider()->value(), 20);
}

// Length is checked before the repetition, so "abc" twice fails on length. Four blanks count as
// four characters, and a trailing blank is kept, which makes "abcd " differ from "abcd".
TEST(ChannelPasswordRuleTest, LengthFirstThenTheRepetitionNeverTrimmed) {
  EXPECT_EQ(channelPasswordProblem("abc", "abc"), QStringLiteral("密码至少需要 4 个字符"));
  EXPECT_EQ(channelPasswordProblem("abcd", "abce"), QStringLiteral("两次输入的密码不一致"));
  EXPECT_EQ(channelPasswordProblem("abcd", "abcd"), std::nullopt);
  EXPECT_EQ(channelPasswordProblem("    ", "    "), std::nullopt);
  EXPECT_EQ(channelPasswordProblem("abcd ", "abcd"), QStringLiteral("两次输入的密码不一致"));
}

// Records every URL it is asked to open and reports success without opening anything.
class RecordingLauncher : public UrlLauncher {
 public:
  bool open(const QUrl& url, Mode) override {
    opened << url;
    return true;
  }
  QList<QUrl> opened;
};

// Fixture for a 1000x760 page with a minute-long notice duration. The container's URL launcher is
// replaced by the recording one so help links can be checked.
class RoomDialogsTest : public VoiceRoomFixture {
 public:
  std::vector<state::Override> extraOverrides() override { return {urlLauncherProvider.overrideWithValue(launcher)}; }
  void SetUp() override {
    applyAppTheme(AppTheme::dark());
    AppMotion::setEnabled(false);
    VoiceRoomFixture::SetUp();
    page.resize(1000, 760);
    page.show();
    AppNoticeBar::forWindow(&page)->setDuration(std::chrono::milliseconds(60000));
  }
  void TearDown() override {
    VoiceRoomFixture::TearDown();
    AppMotion::setEnabled(true);
  }
  AppDialog* topDialog() { return AppDialogLayer::forWindow(&page)->topDialog(); }
  QString notice() { return AppNoticeBar::forWindow(&page)->text(); }
  template <typename T>
  T* in(const QString& name) {
    // Looks up a named child of the top dialog; with no dialog open it yields null instead of
    // failing.
    return topDialog() ? topDialog()->findChild<T*>(name) : nullptr;
  }
  // Sets the editor's text directly, with no key events, and assumes the named field exists in the
  // top dialog.
  void type(const QString& field, const QString& text) { in<AppTextField>(field)->editor()->setText(text); }
  void press(const QString& name) {
    auto* button = in<QAbstractButton>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    drain();
  }
  void save(const QString& name) {
    drain();
    EXPECT_TRUE(qorvel::testing::saveScreenshot(page, QStringLiteral("room_dialog_") + name));
  }

  std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
  QWidget page;
  std::unique_ptr<FakeRoomCalls> fake;
  // The fake is made on first use and reused afterwards. Its log and its result or error settings
  // carry over between dialogs opened in the same test.
  RoomCalls calls() {
    if (!fake) fake = std::make_unique<FakeRoomCalls>(voice());
    return fake->bind();
  }
};

TEST_F(RoomDialogsTest, ANewPasswordIsCheckedThenSet) {
  join("7", "admin");
  auto done = start(manageChannelPassword(&page, calls(), *st().channel));
  drain();
  ASSERT_NE(topDialog(), nullptr);
  EXPECT_EQ(topDialog()->title(), QStringLiteral("设置频道密码"));
  EXPECT_EQ(in<AppTextField>("ChannelPasswordField")->label(), QStringLiteral("密码"));
  EXPECT_EQ(in<QWidget>("ChannelPasswordRemove"), nullptr);
  EXPECT_EQ(in<AppButton>("ChannelPasswordSubmit")->label(), QStringLiteral("设置密码"));
  // The field takes at most 64 characters and masks its input.
  EXPECT_EQ(in<AppTextField>("ChannelPasswordField")->editor()->maxLength(), 64);
  EXPECT_EQ(in<AppTextField>("ChannelPasswordField")->editor()->echoMode(), QLineEdit::Password);

  type("ChannelPasswordField", "abc");
  type("ChannelPasswordRepeatField", "abc");
  press("ChannelPasswordSubmit");
  EXPECT_EQ(in<AppTextField>("ChannelPasswordField")->errorText(), QStringLiteral("密码至少需要 4 个字符"));
  type("ChannelPasswordField", "abcd");
  type("ChannelPasswordRepeatField", "abce");
  press("ChannelPasswordSubmit");
  EXPECT_EQ(in<AppTextField>("ChannelPasswordField")->errorText(), QStringLiteral("两次输入的密码不一致"));
  save("password_mismatch");
  // Neither failed check reached the backend; only a valid pair is sent.
  EXPECT_TRUE(fake->log.isEmpty());

  type("ChannelPasswordRepeatField", "abcd");
  press("ChannelPasswordSubmit");
  ASSERT_TRUE(waitFor([&] { return *done; }));
  EXPECT_EQ(notice(), QStringLiteral("频道密码已更新"));
  // The password goes out as typed, inside the brackets of the fake's log line.
  EXPECT_EQ(fake->log, QStringList{"password [abcd]"});
}

TEST_F(RoomDialogsTest, FourBlanksAreAPasswordSentAsTyped) {
  join("7", "admin");
  auto done = start(manageChannelPassword(&page, calls(), *st().channel));
  drain();
  type("ChannelPasswordField", "    ");
  type("ChannelPasswordRepeatField", "    ");
  press("ChannelPasswordSubmit");
  ASSERT_TRUE(waitFor([&] { return *done; }));
  EXPECT_EQ(fake->log, QStringList{"password [    ]"});
}

TEST_F(RoomDialogsTest, AChannelWithAPasswordOffersItsRemoval) {
  join("7", "admin");
  Channel channel = *st().channel;
  channel.hasPassword = true;
  // A channel marked as having a password changes the title and labels and adds a remove button,
  // which sends the removal without a new password.
  auto done = start(manageChannelPassword(&page, calls(), channel));
  drain();
  EXPECT_EQ(topDialog()->title(), QStringLiteral("管理频道密码"));
  EXPECT_EQ(in<AppTextField>("ChannelPasswordField")->label(), QStringLiteral("新密码"));
  EXPECT_EQ(in<AppButton>("ChannelPasswordSubmit")->label(), QStringLiteral("修改密码"));
  save("password_manage");
  press("ChannelPasswordRemove");
  ASSERT_TRUE(waitFor([&] { return *done; }));
  EXPECT_EQ(notice(), QStringLiteral("频道密码已取消"));
  EXPECT_EQ(fake->log, QStringList{"remove password"});
}

TEST_F(RoomDialogsTest, ClosingOrARefusalShowsNoNotice) {
  join("7", "admin");
  auto done = start(manageChannelPassword(&page, calls(), *st().channel));
  drain();
  // Closing ends the task without any call.
  press("ChannelPasswordClose");
  ASSERT_TRUE(waitFor([&] { return *done; }));
  EXPECT_TRUE(fake->log.isEmpty());

  fake->result = false;
  fake->error = QStringLiteral("没有权限");
  // A second dialog on the same fake, now set to refuse. The refusal leaves no notice, only the
  // fake's text in the room's error.
  done = start(manageChannelPassword(&page, calls(), *st().channel));
  drain();
  type("ChannelPasswordField", "abcd");
  type("ChannelPasswordRepeatField", "abcd");
  press("ChannelPasswordSubmit");
  ASSERT_TRUE(waitFor([&] { return *done; }));
  EXPECT_TRUE(notice().isEmpty());
  EXPECT_EQ(st().error, QStringLiteral("没有权限"));
  EXPECT_EQ(fake->log, QStringList{"password [abcd]"});
}

TEST_F(RoomDialogsTest, TheAudioDialogShowsAndSendsItsCopies) {
  join("7");
  // A snapshot of the room when the dialog opens; later checks compare values the dialog did not
  // touch against it.
  VoiceRoomState opened = st();
  auto done = start(showAudioSettings(&page, *container, calls(), opened));
  drain();
  ASSERT_NE(topDialog(), nullptr);
  EXPECT_EQ(topDialog()->title(), QStringLiteral("音频设置"));
  auto* panel = in<AudioSettingsPanel>("AudioSettingsPanel");
  ASSERT_NE(panel, nullptr);
  save("audio");
  EXPECT_FALSE(panel->showsPttKey());
  EXPECT_FALSE(panel->showsSidetoneVolume());
  // Gain has a maximum of 2 and output a maximum of 1, so their steps are 40 and 20, as stepsFor
  // gives.
  EXPECT_EQ(panel->slider("麦克风增益")->slider()->steps(), 40);
  EXPECT_EQ(panel->slider("接收总音量")->slider()->steps(), 20);

  // Push-to-talk chosen inside the dialog: its key drop-down at once, and the mode sent.
  panel->transmissionSwitch()->segment(1)->click();
  EXPECT_TRUE(panel->showsPttKey());
  ASSERT_TRUE(waitFor([&] { return st().transmissionMode == TransmissionMode::pushToTalk; }));
  EXPECT_EQ(panel->pttKeyBox()->currentData().toString(), QStringLiteral("KeyV"));
  EXPECT_EQ(panel->pttKeyBox()->count(), 4);
  EXPECT_EQ(panel->pttKeyBox()->itemText(3), QStringLiteral("空格键"));
  // setCurrentIndex alone does not emit activated, which Qt sends only for user picks, so the test
  // emits it to make the panel send the key.
  panel->pttKeyBox()->setCurrentIndex(3);
  emit panel->pttKeyBox()->activated(3);
  ASSERT_TRUE(waitFor([&] { return prefs().pttKey == QStringLiteral("Space"); }));

  // Sidetone on shows its volume; off hides it.
  panel->sidetoneSwitch()->click();
  EXPECT_TRUE(panel->showsSidetoneVolume());
  ASSERT_TRUE(waitFor([&] { return st().sidetoneEnabled; }));
  panel->sidetoneSwitch()->click();
  EXPECT_FALSE(panel->showsSidetoneVolume());

  // The gain slider: 150 % sent as 1.5.
  panel->slider("麦克风增益")->slider()->setValue(30);
  EXPECT_EQ(panel->slider("麦克风增益")->percentText(), QStringLiteral("150%"));
  // Step 30 of 40 at 5% each is 1.5, which the room receives as the gain.
  ASSERT_TRUE(waitFor([&] { return st().micGain == 1.5; }));

  // A noise mode is sent with the copies of the other two.
  panel->noiseBox()->setCurrentIndex(0);
  // As with the key box, the signal is emitted by hand after the index is set.
  emit panel->noiseBox()->activated(0);
  EXPECT_EQ(panel->noiseDescription()->text(), QStringLiteral("不处理环境噪声（音质最自然）"));
  ASSERT_TRUE(waitFor([&] { return st().noiseSuppressionMode == NoiseSuppressionMode::off; }));
  // Echo cancellation is sent from the dialog's copy, so it equals the value at opening.
  EXPECT_EQ(st().echoCancellation, opened.echoCancellation);

  panel->slider("屏幕共享声音")->slider()->setValue(10);
  // Step 10 at 5% is 0.5, which reaches the fake through setScreenShareVolume.
  ASSERT_TRUE(waitFor([&] { return fake->log.contains("share volume 0.5"); }));

  // The help page on the web host.
  QTest::mouseClick(qobject_cast<QAbstractButton*>(panel->helpButton()), Qt::LeftButton);
  // The help button goes through the recording launcher, which receives one URL ending in the help
  // page's path.
  ASSERT_EQ(launcher->opened.size(), 1);
  EXPECT_TRUE(launcher->opened[0].toString().endsWith(QStringLiteral("/help/game-volume-ducking.html")));

  press("AudioSettingsClose");
  ASSERT_TRUE(waitFor([&] { return *done; }));
}

TEST_F(RoomDialogsTest, ClosingTheAudioDialogStopsTheMicrophoneTest) {
  join("7");
  auto done = start(showAudioSettings(&page, *container, calls(), st()));
  drain();
  auto* panel = in<AudioSettingsPanel>("AudioSettingsPanel");
  EXPECT_EQ(panel->testButton()->text(), QStringLiteral("开始测试"));
  // Starting the test sets microphoneTesting on the room, and the button's label changes with it.
  panel->testButton()->click();
  ASSERT_TRUE(waitFor([&] { return st().microphoneTesting; }));
  EXPECT_EQ(panel->testButton()->text(), QStringLiteral("停止测试"));
  // A tap outside closes it the same as "关闭".
  QTest::mouseClick(AppDialogLayer::forWindow(&page), Qt::LeftButton, {}, QPoint(3, 3));
  ASSERT_TRUE(waitFor([&] { return *done; }));
  // Closing the dialog, here by a tap outside it, ends the microphone test.
  EXPECT_FALSE(st().microphoneTesting);
}

}  // namespace
}  // namespace qorvel::test
