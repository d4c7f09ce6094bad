#include "host/first_frame.h"

#include <QBackingStore>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace qorvel::host {
namespace {

using namespace std::chrono_literals;

TEST(AfterFirstFrame, RunsOnceTheDelayAfterTheFirstPaintAndNotBefore) {
  QWidget window;
  int runs = 0;
  afterFirstFrame(&window, 150ms, [&] { ++runs; });
  QTest::qWait(200);
  EXPECT_EQ(runs, 0) << "nothing painted yet";

  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(runs, 0) << "the delay starts at the first frame";
  EXPECT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 5000));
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
  window.reset();
  QTest::qWait(250);
  EXPECT_EQ(runs, 0);
}

// Paints a plain colour and notes the buffer's size when its first frame begins.
class FilledWindow : public QWidget {
 public:
  QSize storeSizeAtFirstPaint;
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (paints++ == 0) storeSizeAtFirstPaint = backingStore()->size();
    QPainter(this).fillRect(rect(), QColor(0x20, 0x40, 0x60));
  }
};

TEST(ShowInOneFrame, TheBufferIsWindowSizedBeforeTheFirstFrameWhichStillPaintsWhole) {
  FilledWindow window;
  window.resize(640, 360);
  showInOneFrame(&window);
  ASSERT_NE(window.backingStore(), nullptr);
  EXPECT_EQ(window.backingStore()->size(), QSize(640, 360)) << "sized before any paint";
  EXPECT_EQ(window.paints, 0);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.paints > 0; }, 5000));
  EXPECT_EQ(window.storeSizeAtFirstPaint, QSize(640, 360));
  const QImage frame = window.grab().toImage();
  EXPECT_EQ(frame.pixelColor(0, 0), QColor(0x20, 0x40, 0x60));
  EXPECT_EQ(frame.pixelColor(639, 359), QColor(0x20, 0x40, 0x60));
}

}  // namespace
}  // namespace qorvel::host
