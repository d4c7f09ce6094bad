/*
 * Drives the announcement marquee, the update banner, the two-line text painter and the
 * forced-update gate against a state container whose providers the fixture replaces. Dismissed ids
 * persist to an INI file in a temporary directory. Active announcements come from announcements_,
 * the installed version is fixed at 1.0.6, and the version record comes from record_, each fetch
 * of it being counted. A recording launcher stands in for opening addresses. The replacements
 * capture the fixture and read its fields when a provider runs, so a test sets the fields first
 * and changes them later to steer a refetch. A subclass repeats two scenes in light and dark and
 * saves screenshots.
 */
#include "core/announcements/announcement_providers.h"
#include "core/announcements/app_download.h"
#include "core/announcements/dismissed_announcements.h"
#include "core/announcements/url_launcher.h"
#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/overlay/app_notice.h"
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_button.h"
#include "features/announcements/announcement_marquee.h"
#include "features/announcements/download_button.h"
#include "features/announcements/force_update_gate.h"
#include "features/announcements/painted_text.h"
#include "features/announcements/update_banner.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qorvel {
namespace {

using namespace std::chrono_literals;

// Records every address it is asked to open, whatever the mode, and reports success or failure
// according to opens, so a test can count attempts even when they all fail.
class RecordingLauncher final : public UrlLauncher {
 public:
  bool open(const QUrl& url, Mode) override {
    opened.push_back(url);
    return opens;
  }
  std::vector<QUrl> opened;
  bool opens = true;  // false: nothing on the system can open an address
};

// Id and level are read as Latin-1, title and body as UTF-8 because they carry Chinese text; the
// body defaults to empty.
PlatformAnnouncement notice(const char* id, const char* level, const char* title,
                            const char* body = "") {
  return PlatformAnnouncement{.id = QString::fromLatin1(id),
                              .title = QString::fromUtf8(title),
                              .body = QString::fromUtf8(body),
                              .level = QString::fromLatin1(level)};
}

// The ASSERT ends this helper, not the calling test, when the grab is null; the caller still goes
// on after it returns.
void saveShot(QWidget& widget, const QString& name) {
  QDir().mkpath(QStringLiteral(QORVEL_SCREENSHOT_DIR));
  const QImage shot = widget.grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(QStringLiteral(QORVEL_SCREENSHOT_DIR "/") + name + QStringLiteral(".png")));
}

class AnnouncementWidgetsTest : public ::testing::Test {
 protected:
  // Every test here runs in the dark theme unless a subclass replaces this SetUp.
  void SetUp() override { applyAppTheme(AppTheme::dark()); }

  // Each call builds a fresh container, but all containers made in one test share the same INI
  // file and the same launcher, so a dismissal or an open through one is seen through the others.
  std::unique_ptr<state::Container> makeContainer() {
    return std::make_unique<state::Container>(std::vector<state::Override>{
        dismissedAnnouncementIdsProvider.overrideWith([this] {
          // A new QSettings opens the INI file each time the notifier is created, so ids written
          // to that file before the container is made are loaded.
          return std::make_unique<DismissedAnnouncementIdsNotifier>(std::make_unique<QSettings>(
              dir_.filePath(QStringLiteral("store.ini")), QSettings::IniFormat));
        }),
        activeAnnouncementsProvider.overrideWith(
            [this](state::Ref) -> QCoro::Task<QList<PlatformAnnouncement>> {
              // Copies announcements_ at fetch time, so changing the list later changes only the
              // next fetch.
              co_return QList<PlatformAnnouncement>(announcements_);
            }),
        packageInfoProvider.overrideWithValue(
            PackageInfo::fromVersionText(QStringLiteral("1.0.6+16"))),
        appVersionInfoProvider.overrideWith([this](state::Ref) -> QCoro::Task<AppVersionInfo> {
          // The count rises before the possible throw, so failed fetches are counted as well.
          ++versionChecks_;
          // An empty record makes the version fetch fail, which is how the tests model being
          // offline.
          if (!record_) throw std::runtime_error("offline");
          co_return AppVersionInfo(*record_);
        }),
        urlLauncherProvider.overrideWithValue(launcher_),
    });
  }

  // A record that locks the installed 1.0.6, with nothing to download.
  static AppVersionInfo belowTheMinimum() {
    // The installed 1.0.6 is below the minimum 1.0.7, so the gate locks; with no download address
    // set, the tests using it never click download.
    return AppVersionInfo{.latestVersion = QStringLiteral("1.0.8"),
                          .minVersion = QStringLiteral("1.0.7"),
                          .windowsDownloadUrl = std::nullopt,
                          .iosDownloadUrl = std::nullopt,
                          .releaseNotes = std::nullopt};
  }

  // Lets queued provider work finish.
  static void settle() {
    // Five rounds of event processing, a fixed amount rather than a wait for a condition; used
    // where the expected outcome is that nothing appears.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  // A new temporary directory per test, so each test starts with no dismissed ids.
  QTemporaryDir dir_;
  QList<PlatformAnnouncement> announcements_;
  std::optional<AppVersionInfo> record_;
  int versionChecks_ = 0;
  // Shared with the container through urlLauncherProvider, so the test reads the same opened list
  // the widgets write to.
  std::shared_ptr<RecordingLauncher> launcher_ = std::make_shared<RecordingLauncher>();
};

TEST_F(AnnouncementWidgetsTest, MarqueeShowsTheFirstQualifyingAndDismisses) {
  // The urgent notice comes first but has an empty id and is not shown; among the rest the info
  // notice a is shown before the warning b, following list order.
  announcements_ = {notice("", "urgent", "无编号"),
                    notice("a", "info", "维护通知", "今晚 23:00 停机"),
                    notice("b", "warning", "注意")};
  auto container = makeContainer();
  QWidget host;
  auto* layout = new QVBoxLayout(&host);
  auto* bar = new AnnouncementMarquee(*container);
  layout->addWidget(bar);
  host.resize(640, 80);
  host.show();
  // The provider is asynchronous, so the bar becomes visible only after the fetch, within up to 5
  // seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible(); }, 5000));
  EXPECT_EQ(bar->height(), AnnouncementMarquee::kHeight);
  EXPECT_EQ(bar->shown()->id, QStringLiteral("a"));
  // Info notices take the theme's primary colour, while warning and urgent notices use fixed
  // colours.
  EXPECT_EQ(bar->accent(), AppTheme::dark().colors.primary);
  ASSERT_TRUE(bar->closeButton()->isVisible());
  EXPECT_EQ(bar->closeButton()->toolTip(), QStringLiteral("关闭本条"));
  EXPECT_GE(bar->closeButton()->width(), 28);

  // Closing a stores its id through the dismissed-ids provider, which moves the bar straight on to
  // b without a new fetch being awaited.
  QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
  EXPECT_EQ(bar->shown()->id, QStringLiteral("b"));
  EXPECT_EQ(bar->accent(), QColor(0xFF, 0xD6, 0x00));
  EXPECT_FALSE(bar->closeButton()->isVisible());  // warnings cannot be dismissed
  EXPECT_TRUE(container->read(dismissedAnnouncementIdsProvider).contains(QStringLiteral("a")));
}

TEST_F(AnnouncementWidgetsTest, MarqueeTakesNoSpaceWithoutAnnouncements) {
  announcements_ = {notice("a", "info", "x")};
  {
    QSettings store(dir_.filePath(QStringLiteral("store.ini")), QSettings::IniFormat);
    // Written in its own scope so the QSettings object is destroyed and its data flushed before
    // the container's notifier opens the same file.
    store.setValue(QLatin1String(kDismissedAnnouncementIdsKey), QStringList{"a"});
  }
  auto container = makeContainer();
  QWidget host;
  auto* layout = new QVBoxLayout(&host);
  auto* bar = new AnnouncementMarquee(*container);
  layout->addWidget(bar);
  host.show();
  // Nothing is expected to appear, so there is no condition to wait for; the fixed settle lets the
  // fetch and filtering run.
  settle();
  EXPECT_FALSE(bar->isVisible());
  EXPECT_FALSE(bar->shown().has_value());
}

TEST_F(AnnouncementWidgetsTest, MarqueeMotionRunsFromTheRightEdgePastTheLeft) {
  // For width 500 the text's left edge moves linearly from 500 at progress 0 to -280 at progress
  // 1, so halfway is 500 + (-280 - 500) * 0.5 = 110.
  EXPECT_DOUBLE_EQ(AnnouncementMarquee::textLeft(500, 0), 500);
  EXPECT_DOUBLE_EQ(AnnouncementMarquee::textLeft(500, 1), -280);
  EXPECT_DOUBLE_EQ(AnnouncementMarquee::textLeft(500, 0.5), 500 - 390);

  announcements_ = {notice("u1", "urgent", "紧急")};
  auto container = makeContainer();
  QWidget host;
  auto* layout = new QVBoxLayout(&host);
  auto* bar = new AnnouncementMarquee(*container, 20ms);
  layout->addWidget(bar);
  host.show();
  // The bar only advances once the fetch has delivered the urgent notice and it is shown.
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->motionProgress() > 0; }, 5000));
  // The urgent accent is a fixed colour, not a theme colour.
  EXPECT_EQ(bar->accent(), QColor(0xFF, 0x52, 0x52));
  // Refetches of the same id keep the motion going; another id starts over.
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->motionProgress() > 0.003; }, 5000));
  const double before = bar->motionProgress();
  EXPECT_GT(before, 0.0);
  // Only the next fetch sees this list, so the switch to u2 is visible only because the provider
  // fetches again while the test waits.
  announcements_ = {notice("u2", "urgent", "另一条")};
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->shown()->id == QStringLiteral("u2"); }, 5000));
  // A new id restarts the motion, so progress drops below the value reached before the switch.
  EXPECT_LT(bar->motionProgress(), before);
}

TEST_F(AnnouncementWidgetsTest, BannerShowsOptionalUpdateAndOpensTheDownload) {
  // The minimum equals the installed 1.0.6, so the update is optional, and 1.0.7 is newer, so the
  // banner shows with the release notes.
  record_ =
      AppVersionInfo{.latestVersion = QStringLiteral("1.0.7"),
                     .minVersion = QStringLiteral("1.0.6"),
                     .windowsDownloadUrl = QStringLiteral("https://dl.example/qorvel-1.0.7.exe"),
                     .iosDownloadUrl = std::nullopt,
                     .releaseNotes = QStringLiteral("修复了语音断线")};
  auto container = makeContainer();
  QWidget host;
  auto* layout = new QVBoxLayout(&host);
  auto* banner = new UpdateBanner(*container);
  layout->addWidget(banner);
  host.resize(640, 160);
  host.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return banner->isVisible(); }, 5000));
  EXPECT_EQ(banner->titleText()->text(), QStringLiteral("发现新版本 1.0.7"));
  EXPECT_EQ(banner->notesText()->text(), QStringLiteral("修复了语音断线"));
  // The download button hands the Windows address from the record to the launcher, which records
  // it even though nothing is opened.
  QTest::mouseClick(banner->downloadButton(), Qt::LeftButton);
  ASSERT_EQ(launcher_->opened.size(), 1u);
  EXPECT_EQ(launcher_->opened[0], QUrl(QStringLiteral("https://dl.example/qorvel-1.0.7.exe")));
}

TEST_F(AnnouncementWidgetsTest, BannerHidesWhenRequiredOrFailed) {
  // The minimum 1.0.7 is above the installed 1.0.6, which makes the update required; the banner
  // stays hidden even though a result exists.
  record_ = AppVersionInfo{.latestVersion = QStringLiteral("1.0.7"),
                           .minVersion = QStringLiteral("1.0.7")};
  auto container = makeContainer();
  QWidget host;
  auto* layout = new QVBoxLayout(&host);
  auto* banner = new UpdateBanner(*container);
  layout->addWidget(banner);
  host.show();
  settle();
  ASSERT_TRUE(banner->result().has_value());
  EXPECT_FALSE(banner->isVisible());

  record_.reset();
  // With the record cleared, invalidating forces a refetch that throws, which leaves the banner
  // with no result and still hidden.
  container->invalidate(appVersionInfoProvider);
  settle();
  EXPECT_FALSE(banner->result().has_value());
  EXPECT_FALSE(banner->isVisible());
}

TEST_F(AnnouncementWidgetsTest, NotesElideAfterTwoLines) {
  // The third argument is 2, matching the two lines asserted below; the colour comes from a
  // callback rather than a fixed value.
  PaintedText text(
      QFont(), [] { return QColor(Qt::black); }, 2);
  text.setText(QString(400, QLatin1Char('x')));
  // 400 characters cannot fit in two lines at width 200, so the second line is cut and ends in the
  // ellipsis character U+2026.
  const QStringList lines = text.linesForWidth(200);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
}

TEST_F(AnnouncementWidgetsTest, GateLocksOnTheMinimumVersionAndOpensAgain) {
  // The download address is not a web address, and the test below checks what the gate opens
  // instead.
  record_ = AppVersionInfo{.latestVersion = QStringLiteral("1.0.8"),
                           .minVersion = QStringLiteral("1.0.7"),
                           .windowsDownloadUrl = QStringLiteral("javascript:alert(1)"),
                           .iosDownloadUrl = std::nullopt,
                           .releaseNotes = std::nullopt};
  auto container = makeContainer();
  auto* app = new QPushButton(QStringLiteral("应用内容"));
  ForceUpdateGate gate(*container, app);
  gate.resize(800, 600);
  gate.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate.locked(); }, 5000));
  EXPECT_FALSE(app->isVisible());
  EXPECT_TRUE(gate.lockPage()->isVisible());
  // The message names the installed version, the minimum and the latest from the record.
  EXPECT_EQ(gate.messageLabel()->text(),
            QStringLiteral("当前 1.0.6，最低要求 1.0.7。请下载安装最新版本 1.0.8 后继续。"));
  // The record has no release notes, so the notes label stays hidden.
  EXPECT_FALSE(gate.notesLabel()->isVisible());

  // A non-web address opens the web host's downloads page instead.
  QTest::mouseClick(gate.downloadButton(), Qt::LeftButton);
  ASSERT_EQ(launcher_->opened.size(), 1u);
  EXPECT_TRUE(launcher_->opened[0].toString().endsWith(QStringLiteral("/downloads/")));
  // Only the web host's downloads page is asked for, over https; the non-web address from the
  // record is not recorded as opened.
  EXPECT_EQ(launcher_->opened[0].scheme(), QStringLiteral("https"));

  // Lowering the minimum to the installed version and refetching lifts the lock and shows the app
  // content again.
  record_->minVersion = QStringLiteral("1.0.6");
  container->invalidate(appVersionInfoProvider);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !gate.locked(); }, 5000));
  EXPECT_TRUE(app->isVisible());
  EXPECT_FALSE(gate.lockPage()->isVisible());
}

TEST_F(AnnouncementWidgetsTest, TheGateSaysSoWhenNothingCanOpenTheDownload) {
  record_ = AppVersionInfo{.latestVersion = QStringLiteral("1.0.8"),
                           .minVersion = QStringLiteral("1.0.7"),
                           .windowsDownloadUrl = QStringLiteral("https://dl.example/q.exe"),
                           .iosDownloadUrl = std::nullopt,
                           .releaseNotes = std::nullopt};
  // Every open now reports failure.
  launcher_->opens = false;
  auto container = makeContainer();
  ForceUpdateGate gate(*container, new QLabel(QStringLiteral("应用内容")));
  gate.resize(800, 600);
  gate.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate.locked(); }, 5000));
  QTest::mouseClick(gate.downloadButton(), Qt::LeftButton);
  EXPECT_EQ(launcher_->opened.size(), 2u);  // both ways were tried
  // forWindow finds the notice bar for the gate's window; it shows kDownloadUnopenedText once both
  // attempts have failed.
  AppNoticeBar* bar = AppNoticeBar::forWindow(&gate);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->text(), kDownloadUnopenedText);
}

TEST_F(AnnouncementWidgetsTest, ADialogOpensOverTheGateWithoutHidingIt) {
  record_ = belowTheMinimum();
  auto container = makeContainer();
  auto* page = new QLabel(QStringLiteral("应用内容"));
  // As in the program: the gate sits inside the window's content, the dialog
  // layer on the window itself.
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  // The gate is parented inside the window's content so the dialog layer belongs to the window
  // itself, not to the gate.
  auto* gatePointer = new ForceUpdateGate(*container, page, &window);
  ForceUpdateGate& gate = *gatePointer;
  column->addWidget(gatePointer);
  window.resize(800, 600);
  window.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate.locked(); }, 5000));
  // The close dialog is shown in the context of the routed pages, behind the gate.
  auto* dialog = new AppDialog;
  bool done = false;
  // An immediately invoked coroutine that presents the dialog in the page's context and sets
  // finished once the dialog is done; done is declared in the test and outlives it because the
  // test waits for done before returning.
  [](QWidget* context, AppDialog* d, bool& finished) -> QCoro::Task<void> {
    co_await presentAppDialog(context, d);
    finished = true;
  }(page, dialog, done);
  // Lets the dialog come up before its visibility is checked.
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(gate.lockPage()->isVisible());
  // The page stays hidden behind the lock page while its dialog is shown above both.
  EXPECT_FALSE(page->isVisible());
  // Dismissing resumes the coroutine, and the lock page must still be showing once the dialog is
  // gone.
  dialog->dismiss();
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 2000));
  EXPECT_TRUE(gate.lockPage()->isVisible());
}

TEST_F(AnnouncementWidgetsTest, ADelayedGateChecksOnlyOnceItsDelayHasPassed) {
  record_ = belowTheMinimum();
  auto container = makeContainer();
  auto* app = new QLabel(QStringLiteral("应用内容"));
  // No parent, and a delay of 300 ms as the fourth argument before the version check.
  ForceUpdateGate gate(*container, app, nullptr, 300ms);
  gate.show();
  settle();
  QTest::qWait(100);
  // At about 100 ms, inside the 300 ms delay, no version fetch has run and the app is still shown.
  EXPECT_EQ(versionChecks_, 0);
  EXPECT_FALSE(gate.locked());
  EXPECT_TRUE(app->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate.locked(); }, 5000));
  // Exactly one fetch ran, once the delay had passed.
  EXPECT_EQ(versionChecks_, 1);
}

TEST_F(AnnouncementWidgetsTest, GateStaysOpenWithoutAResult) {
  // record_ is empty, so the version fetch throws; without a result the gate must not lock.
  auto container = makeContainer();
  auto* app = new QLabel(QStringLiteral("应用内容"));
  ForceUpdateGate gate(*container, app);
  gate.show();
  settle();
  EXPECT_FALSE(gate.locked());
  EXPECT_TRUE(app->isVisible());
}

// ---- Screenshots in both themes ---------------------------------------------------------

class AnnouncementScreenshotTest : public AnnouncementWidgetsTest,
                                   public ::testing::WithParamInterface<const char*> {
 protected:
  // Replaces the base SetUp entirely, choosing the theme from the parameter instead of always
  // using dark.
  void SetUp() override {
    dark_ = QString::fromLatin1(GetParam()) == QStringLiteral("dark");
    applyAppTheme(dark_ ? AppTheme::dark() : AppTheme::light());
  }
  bool dark_ = true;
};

TEST_P(AnnouncementScreenshotTest, BarsAndBanner) {
  announcements_ = {notice("i", "info", "服务器维护", "今晚 23:00 至 23:30 暂停语音服务")};
  // With no minimum version the update is only optional, so the banner appears rather than a lock.
  record_ = AppVersionInfo{
      .latestVersion = QStringLiteral("1.0.7"),
      .minVersion = std::nullopt,
      .windowsDownloadUrl = QStringLiteral("https://dl.example/q.exe"),
      .iosDownloadUrl = std::nullopt,
      .releaseNotes = QStringLiteral("新增屏幕共享画质选择；修复了切换频道时偶尔断开语音的问题，"
                                     "并改进了弱网下的重连速度与稳定性。")};
  auto container = makeContainer();
  QWidget window;
  window.setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 16);
  layout->setSpacing(8);
  // The info bar and the banner share this first container.
  auto* infoBar = new AnnouncementMarquee(*container);
  layout->addWidget(infoBar);
  auto* banner = new UpdateBanner(*container);
  layout->addWidget(banner);

  // Urgent and warning bars from containers of their own.
  QList<PlatformAnnouncement> urgent{
      notice("u", "urgent", "紧急", "检测到异常登录，请立即修改密码")};
  QList<PlatformAnnouncement> warning{notice("w", "warning", "提示", "旧版客户端将于下周停止支持")};
  // announcements_ is set before each container and its bar are made, so each bar is built with
  // its own list in place.
  announcements_ = urgent;
  auto urgentContainer = makeContainer();
  auto* urgentBar = new AnnouncementMarquee(*urgentContainer);
  layout->addWidget(urgentBar);
  announcements_ = warning;
  auto warningContainer = makeContainer();
  auto* warningBar = new AnnouncementMarquee(*warningContainer);
  layout->addWidget(warningBar);
  layout->addStretch(1);

  window.resize(720, 300);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return infoBar->isVisible() && banner->isVisible() && urgentBar->isVisible() &&
               warningBar->isVisible();
      },
      5000));
  // Freezing every bar's motion at the same progress puts the text at the same place on every run,
  // so the saved images do not depend on timing.
  for (auto* bar : {infoBar, urgentBar, warningBar}) bar->freezeMotionAt(0.42);
  settle();
  saveShot(window, QStringLiteral("announcements-%1").arg(GetParam()));
}

TEST_P(AnnouncementScreenshotTest, ForcedUpdateGate) {
  // A record with a minimum above 1.0.6 and with release notes, so the locked page appears with
  // its notes label in the screenshot.
  record_ = AppVersionInfo{.latestVersion = QStringLiteral("1.0.8"),
                           .minVersion = QStringLiteral("1.0.7"),
                           .windowsDownloadUrl = QStringLiteral("https://dl.example/q.exe"),
                           .iosDownloadUrl = std::nullopt,
                           .releaseNotes = QStringLiteral("此版本修复了重要的安全问题。")};
  auto container = makeContainer();
  ForceUpdateGate gate(*container, new QLabel(QStringLiteral("应用内容")));
  gate.resize(800, 560);
  gate.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&gate));
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate.locked(); }, 5000));
  settle();
  saveShot(gate, QStringLiteral("force-update-gate-%1").arg(GetParam()));
}

// Test names come from the parameter, giving light and dark cases for both scenes.
INSTANTIATE_TEST_SUITE_P(Themes, AnnouncementScreenshotTest, ::testing::Values("light", "dark"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace qorvel
