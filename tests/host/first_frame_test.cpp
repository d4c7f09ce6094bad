#include "host/first_frame.h"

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

}  // namespace
}  // namespace qorvel::host
