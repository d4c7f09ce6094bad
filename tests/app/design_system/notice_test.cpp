#include "design_system/overlay/app_notice.h"

#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/widgets/element_colors.h"
#include "tests/support/screenshot.h"

#include <QCoroTask>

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

// A notice raised while a sheet or dialog is open is seen: drawn over them, above a bottom
// sheet when there is room, and clicks still reach the sheet.
TEST_F(NoticeTest, IsSeenOverAnOpenSheetOrDialog) {
  for (const bool sheet : {true, false}) {
    SCOPED_TRACE(sheet ? "bottom sheet" : "dialog");
    auto* dialog = new AppDialog(QStringLiteral("成员"));
    dialog->setBottomSheet(sheet);
    auto* body = new QWidget;
    body->setMinimumHeight(200);
    dialog->setBody(body);
    auto shown = presentAppDialog(screen, dialog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }, 2000));
    showAppNotice(screen, QStringLiteral("操作失败"));
    AppNoticeBar* bar = AppNoticeBar::forWindow(screen);
    ASSERT_TRUE(bar->isVisible());
    // A dialog opened after it does not bury it either.
    auto* later = new AppDialog(QStringLiteral("又一个"));
    later->setBottomSheet(sheet);
    auto laterShown = presentAppDialog(screen, later);
    QCoreApplication::processEvents();
    const QList<QObject*> order = window.children();
    EXPECT_GT(order.indexOf(bar), order.indexOf(AppDialogLayer::existing(screen)));
    EXPECT_TRUE(bar->testAttribute(Qt::WA_TransparentForMouseEvents));
    if (sheet) {
        EXPECT_LE(bar->geometry().bottom(), later->geometry().top());
    }
    // What a person sees at the notice's left edge is the notice, not the scrim or the sheet.
    const QImage shot = window.grab().toImage();
    EXPECT_TRUE(qorvel::testing::saveScreenshot(window, sheet ? "notice_over_sheet" : "notice_over_dialog"));
    const QPoint inside(bar->geometry().left() + 6, bar->geometry().center().y());
    EXPECT_EQ(QColor(shot.pixel(inside)).rgb(), elementColors(bar).inverseSurface.rgb());
    later->dismiss();
    dialog->dismiss();
    bar->hide();
    QCoreApplication::processEvents();
  }
}

}  // namespace
}  // namespace qorvel
