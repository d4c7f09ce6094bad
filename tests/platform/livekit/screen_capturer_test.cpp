// The desktop's own capturer: one source per screen, thumbnails made on its worker.
#include "platform/livekit/desktop_capturer.h"
#include "tests/support/await_task.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace qorvel::livekit;
using qorvel::testing::awaitTask;

namespace {

// Checks the platform's desktop capturer against the screens Qt reports. It covers that creating a
// capturer starts no thread, which is measured by counting the entries under /proc/self/task
// (Linux only). Listing screens yields one source per screen in Qt's order, each with a PNG
// thumbnail, and no window sources. A refresh with nothing changed emits no signals, overlapping
// refreshes report nothing twice, and a refresh still runs to completion after its capturer is
// dropped.
qsizetype threadCount() {
  return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

TEST(ScreenCapturer, MakingItStartsNoThread) {
  const qsizetype before = threadCount();
  const std::shared_ptr<DesktopCapturer> capturer = createDesktopCapturer();
  // Worker threads, if any, must only start once there is work, such as encoding thumbnails.
  EXPECT_EQ(threadCount(), before);
}

TEST(ScreenCapturer, ListsEveryScreenWithAThumbnail) {
  const std::shared_ptr<DesktopCapturer> capturer = createDesktopCapturer();
  const QList<DesktopSource> sources = awaitTask(capturer->sources({DesktopSourceType::screen}));
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_EQ(sources.size(), screens.size());
  ASSERT_FALSE(sources.isEmpty());
  for (qsizetype i = 0; i < sources.size(); ++i) {
    // Sources follow QGuiApplication::screens() in order. Each id is the screen's name with a
    // prefix, and each name is a one-based numbered label.
    EXPECT_EQ(sources[i].id, QStringLiteral("screen:") + screens[i]->name());
    EXPECT_EQ(sources[i].name, QStringLiteral("屏幕 %1").arg(i + 1));
    EXPECT_EQ(sources[i].type, DesktopSourceType::screen);
    QImage thumbnail;
    ASSERT_TRUE(thumbnail.loadFromData(sources[i].thumbnail, "PNG"));
    EXPECT_EQ(thumbnail.width(), 320);
  }
  EXPECT_TRUE(awaitTask(capturer->sources({DesktopSourceType::window})).isEmpty());
}

TEST(ScreenCapturer, ARefreshReportsOnlyWhatChanged) {
  const std::shared_ptr<DesktopCapturer> capturer = createDesktopCapturer();
  const QList<DesktopSource> listed = awaitTask(capturer->sources({DesktopSourceType::screen}));
  QSignalSpy added(capturer.get(), &DesktopCapturer::sourceAdded);
  QSignalSpy removed(capturer.get(), &DesktopCapturer::sourceRemoved);
  QSignalSpy renamed(capturer.get(), &DesktopCapturer::nameChanged);
  awaitTask(capturer->refresh({DesktopSourceType::screen}));
  EXPECT_EQ(added.size(), 0);
  EXPECT_EQ(removed.size(), 0);
  EXPECT_EQ(renamed.size(), 0);
  // Refreshes asked while one runs are covered by it: nothing is reported twice.
  QSignalSpy thumbnails(capturer.get(), &DesktopCapturer::thumbnailChanged);
  QCoro::Task<void> first = capturer->refresh({DesktopSourceType::screen});
  // The second refresh is requested while the first is still running. In total, at most one
  // thumbnail change per listed screen may be reported.
  QCoro::Task<void> second = capturer->refresh({DesktopSourceType::screen});
  awaitTask(std::move(first));
  awaitTask(std::move(second));
  EXPECT_LE(thumbnails.size(), listed.size());
  EXPECT_EQ(added.size(), 0);
}

TEST(ScreenCapturer, ACapturerDroppedWhileEncodingEndsQuietly) {
  std::shared_ptr<DesktopCapturer> capturer = createDesktopCapturer();
  QCoro::Task<void> refresh = capturer->refresh({DesktopSourceType::screen});
  capturer.reset();
  // Passes if the refresh task finishes without throwing, even though its capturer was released
  // while the refresh was under way.
  awaitTask(std::move(refresh));
}

}  // namespace
