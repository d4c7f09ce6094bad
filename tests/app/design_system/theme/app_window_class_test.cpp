/*
 * Checks how a width picks one of four window classes, and that a widget is classed by its
 * top-level window. The rows sit on both sides of each boundary: mobile below 600, compact to
 * 1023, desktop to 1439, wide from 1440. Each row also checks that isDesktop holds only from 1024
 * up.
 */
#include "design_system/theme/app_window_class.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

struct WidthRow {
  int width;
  AppWindowClass windowClass;
};

class WindowClassTest : public testing::TestWithParam<WidthRow> {};

TEST_P(WindowClassTest, WidthGivesClass) {
  const auto [width, expected] = GetParam();
  EXPECT_EQ(appWindowClassForWidth(width), expected);
  EXPECT_EQ(ResponsiveContext::isDesktop(expected), width >= 1024);
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, WindowClassTest,
    testing::Values(WidthRow{0, AppWindowClass::mobile}, WidthRow{599, AppWindowClass::mobile},
                    WidthRow{600, AppWindowClass::compact}, WidthRow{1023, AppWindowClass::compact},
                    WidthRow{1024, AppWindowClass::desktop},
                    WidthRow{1025, AppWindowClass::desktop},
                    WidthRow{1439, AppWindowClass::desktop}, WidthRow{1440, AppWindowClass::wide},
                    WidthRow{1441, AppWindowClass::wide}),
    [](const auto& info) { return std::to_string(info.param.width); });

TEST(ResponsiveContextTest, FollowsTheWindowNotTheWidget) {
  QWidget window;
  QWidget child(&window);
  child.resize(300, 100);
  // 1023 against 1024 straddles the compact/desktop edge. The child's own width of 300 would be
  // mobile, so a compact result shows the window's width is used.
  window.resize(1023, 700);
  EXPECT_EQ(ResponsiveContext::windowClass(&child), AppWindowClass::compact);
  EXPECT_FALSE(ResponsiveContext::isDesktop(&child));
  window.resize(1024, 700);
  EXPECT_EQ(ResponsiveContext::windowClass(&child), AppWindowClass::desktop);
  EXPECT_TRUE(ResponsiveContext::isDesktop(&child));
}

}  // namespace
}  // namespace qorvel
