/*
 * Tests the first-frame helpers. afterFirstFrame must run its callback once, a delay after the
 * window's first paint, and never if the window is destroyed first. On Linux, showInOneFrame is
 * checked by counting, as the first paint begins, how many pages of the backing-store buffer are
 * resident. All of them must be, and the frame must be fully painted.
 */
#include "host/first_frame.h"

#include <QBackingStore>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace qorvel::host {
namespace {

using namespace std::chrono_literals;

TEST(AfterFirstFrame, RunsOnceTheDelayAfterTheFirstPaintAndNotBefore) {
  QWidget window;
  int runs = 0;
  afterFirstFrame(&window, 150ms, [&] { ++runs; });
  // Waiting longer than the 150 ms delay before showing proves the timer does not start at the
  // call.
  QTest::qWait(200);
  EXPECT_EQ(runs, 0) << "nothing painted yet";

  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(runs, 0) << "the delay starts at the first frame";
  EXPECT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 5000));
  // Repaint, hide and show produce later frames, and the count must stay at one.
  window.repaint();
  window.hide();
  window.show();
  QTest::qWait(300);
  EXPECT_EQ(runs, 1) << "later frames run nothing";
}

TEST(AfterFirstFrame, AWindowThatGoesBeforeTheDelayEndsRunsNothing) {
  auto window = std::make_unique<QWidget>();
  int runs = 0;
  afterFirstFrame(window.get(), 100ms, [&] { ++runs; });
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QTest::qWait(10);
  // The window is destroyed 10 ms into the 100 ms delay.
  window.reset();
  QTest::qWait(250);
  EXPECT_EQ(runs, 0);
}

#if defined(Q_OS_LINUX)
// Paints over its whole buffer itself (no background filled first) and notes, as its first
// frame begins, how many of the buffer's pages are mapped in.
class OpaqueWindow : public QWidget {
 public:
  OpaqueWindow() {
    // These two attributes stop Qt filling a background before paintEvent, so the first paint is
    // the first write into the buffer. Residency at that moment then shows what was mapped in
    // beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
  }
  std::size_t pages = 0, residentAtFirstPaint = 0;
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (paints++ == 0) {
      // On Linux the raster backing store paints into a QImage, so the cast gives access to its
      // memory.
      const auto* image = static_cast<const QImage*>(backingStore()->paintDevice());
      const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
      // The buffer start is rounded down to a page boundary. For example, with 4096-byte pages,
      // bits at 0x10010 give 0x10000.
      const auto begin = reinterpret_cast<std::uintptr_t>(image->constBits()) & ~(page - 1);
      const auto end = reinterpret_cast<std::uintptr_t>(image->constBits()) +
                       static_cast<std::uintptr_t>(image->sizeInBytes());
      // mincore fills one byte per page, so the count is rounded up. A 4097-byte span over
      // 4096-byte pages needs 2 entries.
      std::vector<unsigned char> bits((end - begin + page - 1) / page);
      if (mincore(reinterpret_cast<void*>(begin), end - begin, bits.data()) == 0) {
        pages = bits.size();
        // Bit 0 of each byte from mincore says whether that page is resident.
        for (unsigned char b : bits) residentAtFirstPaint += b & 1;
      }
    }
    QPainter(this).fillRect(rect(), QColor(0x20, 0x40, 0x60));
  }
};

TEST(ShowInOneFrame, TheFirstFrameFindsTheWholeBufferMappedInAndPaintsIt) {
  OpaqueWindow window;
  window.resize(640, 360);
  // showInOneFrame is used in place of show().
  showInOneFrame(&window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.paints > 0; }, 5000));
  EXPECT_EQ(window.backingStore()->size(), QSize(640, 360));
  ASSERT_GT(window.pages, 0u);
  // Every page of the buffer was resident when the first paint began.
  EXPECT_EQ(window.residentAtFirstPaint, window.pages);
  const QImage frame = window.grab().toImage();
  // Opposite corner pixels check that the fill covered the whole 640x360 window.
  EXPECT_EQ(frame.pixelColor(0, 0), QColor(0x20, 0x40, 0x60));
  EXPECT_EQ(frame.pixelColor(639, 359), QColor(0x20, 0x40, 0x60));
}
#endif

}  // namespace
}  // namespace qorvel::host
