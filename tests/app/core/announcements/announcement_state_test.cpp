#include "core/announcements/announcement_marquee_controller.h"
#include "core/announcements/announcement_providers.h"
#include "core/announcements/announcement_selection.h"
#include "core/announcements/dismissed_announcements.h"
#include "tests/support/await_task.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace qorvel {
namespace {

using namespace std::chrono_literals;

PlatformAnnouncement announcement(const char* id, const char* level, const char* title = "t") {
  return PlatformAnnouncement{.id = QString::fromLatin1(id),
                              .title = QString::fromLatin1(title),
                              .body = {},
                              .level = QString::fromLatin1(level)};
}

TEST(AnnouncementSelectionTest, PicksTheFirstQualifying) {
  const QList<PlatformAnnouncement> list{announcement("", "urgent"), announcement("1", "info"),
                                         announcement("2", "warning"), announcement("3", "warning"),
                                         announcement("4", "info")};
  EXPECT_EQ(selectAnnouncement(list, {})->id, QStringLiteral("1"));
  EXPECT_EQ(selectAnnouncement(list, {QStringLiteral("1")})->id, QStringLiteral("2"));
  // Warnings and urgent notices show even when their ids were dismissed.
  EXPECT_EQ(selectAnnouncement(list, {QStringLiteral("1"), QStringLiteral("2")})->id,
            QStringLiteral("2"));
  EXPECT_EQ(selectAnnouncement({announcement("", "urgent")}, {}), std::nullopt);
  EXPECT_EQ(selectAnnouncement({announcement("9", "notice")}, {QStringLiteral("9")}), std::nullopt);
  EXPECT_EQ(selectAnnouncement({}, {}), std::nullopt);
}

class AnnouncementStateTest : public ::testing::Test {
 protected:
  QTemporaryDir dir_;
  QString path_ = dir_.filePath(QStringLiteral("store.ini"));
  int fetches_ = 0;
  QList<PlatformAnnouncement> served_;

  std::unique_ptr<state::Container> makeContainer() {
    return std::make_unique<state::Container>(std::vector<state::Override>{
        dismissedAnnouncementIdsProvider.overrideWith([this] {
          return std::make_unique<DismissedAnnouncementIdsNotifier>(
              std::make_unique<QSettings>(path_, QSettings::IniFormat));
        }),
        activeAnnouncementsProvider.overrideWith(
            [this](state::Ref) -> QCoro::Task<QList<PlatformAnnouncement>> {
              ++fetches_;
              co_return QList<PlatformAnnouncement>(served_);
            }),
    });
  }
};

TEST_F(AnnouncementStateTest, DismissedIdsSurviveARestart) {
  {
    auto container = makeContainer();
    auto& notifier = container->notifier(dismissedAnnouncementIdsProvider);
    EXPECT_TRUE(container->read(dismissedAnnouncementIdsProvider).isEmpty());
    notifier.dismiss(QStringLiteral("a1"));
    notifier.dismiss(QString());  // ignored
    notifier.dismiss(QStringLiteral("a1"));
  }
  {
    auto container = makeContainer();
    // An early dismiss in the next run keeps what the earlier run stored.
    container->notifier(dismissedAnnouncementIdsProvider).dismiss(QStringLiteral("b2"));
    EXPECT_EQ(container->read(dismissedAnnouncementIdsProvider), (QSet<QString>{"a1", "b2"}));
  }
  QSettings store(path_, QSettings::IniFormat);
  EXPECT_EQ(store.value(QLatin1String(kDismissedAnnouncementIdsKey)).toStringList(),
            (QStringList{"a1", "b2"}));
}

TEST_F(AnnouncementStateTest, ControllerShowsTheFirstAndMovesOnAfterDismiss) {
  served_ = {announcement("1", "info", "first"), announcement("2", "warning", "second")};
  auto container = makeContainer();
  AnnouncementMarqueeController controller(*container);
  EXPECT_EQ(controller.refreshInterval(), 60s);
  QSignalSpy changed(&controller, &AnnouncementMarqueeController::currentChanged);
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller.current().has_value(); }, 5000));
  EXPECT_EQ(controller.current()->id, QStringLiteral("1"));
  controller.dismissCurrent();
  ASSERT_TRUE(controller.current().has_value());
  EXPECT_EQ(controller.current()->id, QStringLiteral("2"));
  controller.dismissCurrent();  // a warning stays
  EXPECT_EQ(controller.current()->id, QStringLiteral("2"));
  EXPECT_EQ(container->read(dismissedAnnouncementIdsProvider), (QSet<QString>{"1"}));
  EXPECT_EQ(changed.count(), 1);  // the first list arrived during construction
}

TEST_F(AnnouncementStateTest, ControllerRefetchesOnItsIntervalAndKeepsTheLastList) {
  served_ = {announcement("1", "info")};
  auto container = makeContainer();
  auto controller = std::make_unique<AnnouncementMarqueeController>(*container, 20ms);
  ASSERT_TRUE(QTest::qWaitFor([&] { return fetches_ >= 3; }, 5000));
  EXPECT_EQ(controller->current()->id, QStringLiteral("1"));
  served_ = {announcement("7", "urgent")};
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return controller->current() && controller->current()->id == "7"; }, 5000));
  served_ = {};
  ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->current().has_value(); }, 5000));
}

TEST_F(AnnouncementStateTest, NothingBeforeTheFirstList) {
  auto container = makeContainer();
  AnnouncementMarqueeController controller(*container);
  EXPECT_FALSE(controller.current().has_value());
}

TEST(PackageInfoTest, SplitsAtTheFirstPlus) {
  EXPECT_EQ(PackageInfo::fromVersionText(QStringLiteral("1.0.6+16")),
            (PackageInfo{.version = QStringLiteral("1.0.6"), .buildNumber = QStringLiteral("16")}));
  EXPECT_EQ(PackageInfo::fromVersionText(QStringLiteral("1.0.6")),
            (PackageInfo{.version = QStringLiteral("1.0.6"), .buildNumber = {}}));
}

TEST(PackageInfoTest, TheInstalledVersionIsTheBuildsVersionWithoutItsBuildNumber) {
  // A server whose minimum is 1.0.0 must not lock this build out.
  state::Container container;
  const PackageInfo info = qorvel::testing::awaitTask(container.future(packageInfoProvider));
  EXPECT_EQ(info.version, QStringLiteral("1.0.6"));
  EXPECT_EQ(info.buildNumber, QStringLiteral("16"));
  EXPECT_EQ(QStringLiteral(QORVEL_VERSION), QStringLiteral("1.0.6+16"));
}

class UpdateCheckProviderTest : public ::testing::Test {
 protected:
  std::optional<AppVersionInfo> record_;  // none: the fetch fails
  int fetches_ = 0;

  std::unique_ptr<state::Container> makeContainer() {
    return std::make_unique<state::Container>(std::vector<state::Override>{
        packageInfoProvider.overrideWithValue(
            PackageInfo::fromVersionText(QStringLiteral("1.0.6+16"))),
        appVersionInfoProvider.overrideWith([this](state::Ref) -> QCoro::Task<AppVersionInfo> {
          ++fetches_;
          if (!record_) throw std::runtime_error("offline");
          co_return AppVersionInfo(*record_);  // a plain lvalue would be moved from by the task
        }),
    });
  }
};

TEST_F(UpdateCheckProviderTest, GateLocksAndUnlocksWithTheMinimumVersion) {
  record_ = AppVersionInfo{.latestVersion = QStringLiteral("1.0.7"),
                           .minVersion = QStringLiteral("1.0.7")};
  auto container = makeContainer();
  auto keep = container->listen(updateCheckProvider, [](const auto&) {});
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return container->read(updateCheckProvider).hasValue(); }, 5000));
  auto result = container->read(updateCheckProvider).value();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->currentVersion, QStringLiteral("1.0.6"));
  EXPECT_TRUE(forceUpdateGateLocked(result));
  EXPECT_FALSE(updateBannerShows(result));

  // A later check that no longer requires the update opens the gate.
  record_->minVersion = QStringLiteral("1.0.6");
  container->invalidate(appVersionInfoProvider);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto now = container->read(updateCheckProvider);
        return !now.isLoading() && now.hasValue() && !forceUpdateGateLocked(now.value());
      },
      5000));
  const auto after = container->read(updateCheckProvider).value();
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->info.minVersion, QStringLiteral("1.0.6"));
  EXPECT_TRUE(after->hasUpdate) << after->currentVersion.toStdString() << " "
                                << after->info.latestVersion.toStdString();
  EXPECT_TRUE(updateBannerShows(after));
  EXPECT_EQ(fetches_, 2);
}

TEST_F(UpdateCheckProviderTest, FailedFetchGivesNoResult) {
  auto container = makeContainer();
  auto keep = container->listen(updateCheckProvider, [](const auto&) {});
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return container->read(updateCheckProvider).hasValue(); }, 5000));
  EXPECT_EQ(container->read(updateCheckProvider).value(), std::nullopt);
}

}  // namespace
}  // namespace qorvel
