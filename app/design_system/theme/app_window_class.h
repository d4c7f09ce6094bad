#pragma once

class QWidget;

namespace qorvel {

// Window-width classes that choose between narrow and wide layouts.
enum class AppWindowClass { mobile, compact, desktop, wide };

// Width in logical pixels: below 600 mobile, below 1024 compact, below 1440 desktop, else wide.
AppWindowClass appWindowClassForWidth(int width);

// Queries on a screen: the class of the window the widget sits in.
namespace ResponsiveContext {
AppWindowClass windowClass(const QWidget* widget);
// Desktop and wide windows (1024 and wider).
bool isDesktop(const QWidget* widget);
bool isDesktop(AppWindowClass windowClass);
}  // namespace ResponsiveContext

}  // namespace qorvel
