#include "design_system/overlay/app_notice.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace qorvel {
namespace {

class NoticeTest : public ::testing::Test {
 protected:
  NoticeTest() {
    window.resize(800, 600);
    screen = new QWidget(&window);
    window.show();
  }
  QWidget window;
  QWidget* screen;
};

TEST_F(NoticeTest, StaysFourSecondsByDefault) {
  showAppNotice(screen, QStringLiteral("已退出「开黑小队」"));
  AppNoticeBar* bar = AppNoticeBar::forWindow(screen);
  EXPECT_EQ(bar->duration(), 4000ms);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->text(), QStringLiteral("已退出「开黑小队」"));
}

TEST_F(NoticeTest, DisappearsWhenItsTimeIsUp) {
  AppNoticeBar* bar = AppNoticeBar::forWindow(screen);
  bar->setDuration(30ms);
  showAppNotice(screen, QStringLiteral("已复制"));
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->isVisible(); }, 5000));
}

TEST_F(NoticeTest, SitsAtTheBottomAndANewNoticeReplacesTheOld) {
  AppNoticeBar* bar = AppNoticeBar::forWindow(screen);
  showAppNotice(screen, QStringLiteral("第一条"));
  showAppNotice(screen, QStringLiteral("第二条"));
  EXPECT_EQ(bar->text(), QStringLiteral("第二条"));
  EXPECT_EQ(window.findChildren<AppNoticeBar*>().size(), 1);
  EXPECT_EQ(bar->geometry().bottom(), window.height() - 16 - 1);
  EXPECT_NEAR(bar->geometry().center().x(), window.width() / 2, 1);
  // No action: nothing in the bar takes focus.
  for (QWidget* child : bar->findChildren<QWidget*>()) EXPECT_EQ(child->focusPolicy(), Qt::NoFocus);
}

}  // namespace
}  // namespace qorvel
