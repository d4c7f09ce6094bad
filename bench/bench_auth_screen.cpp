// The sign-in screen as a fresh start shows it: built under the page stack, shown there in
// place of the loading page, laid out and painted once in a 1280 x 720 window, with the font
// database already loaded. Each step is its own function, so callgrind counts them
// apart; the program prints the heap the shown screen holds. A second screen follows in the
// same way (round 2) with the fonts and glyphs the first one loaded: what is left of its cost is
// the screen's own.
//
// Run from build/bench/ (offscreen):
//   valgrind --tool=callgrind --toggle-collect='*::bench*' ./bench_auth_screen
//   callgrind_annotate --inclusive=yes callgrind.out.* | grep '::bench'
#include "core/auth/auth_controller.h"
#include "design_system/theme/app_theme.h"
#include "features/auth/auth_screen.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStackedWidget>

#include <malloc.h>
#include <cstdio>

namespace {

class SignedOut : public qorvel::AuthController {
 public:
  qorvel::AuthState build() override {
    qorvel::AuthState s;
    s.status = qorvel::AuthStatus::signedOut;
    return s;
  }
};

size_t heapInUse() {
  return mallinfo2().uordblks;
}

// Each step one function to callgrind, one per round (never merged with the other round's).
template <int Round>
[[gnu::noipa]] QWidget* benchBuild(qorvel::state::Container& container, QWidget* stack) {
  return new qorvel::AuthScreen(container, stack);
}

template <int Round>
[[gnu::noipa]] void benchInsert(QStackedWidget& stack, QWidget* screen, QWidget* loading) {
  stack.addWidget(screen);
  stack.setCurrentWidget(screen);
  stack.removeWidget(loading);
  // What the event loop delivers before it paints: layouts, and the scroll areas' queued
  // decisions about their scroll bars.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

template <int Round>
[[gnu::noipa]] void benchPaint(QWidget& window) {
  window.repaint();
}

// The screen shown in place of `previous`, step by step.
template <int Round>
QWidget* showScreen(qorvel::state::Container& container, QStackedWidget& window,
                    QWidget* previous) {
  QWidget* screen = benchBuild<Round>(container, &window);
  benchInsert<Round>(window, screen, previous);
  benchPaint<Round>(window);
  return screen;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  qorvel::applyAppTheme(qorvel::AppTheme::dark());
  // The start-up loads the font database just after the loading page's frame, before this screen.
  QFontDatabase::families();

  qorvel::state::Container container(
      {qorvel::authProvider.overrideWith([] { return std::make_unique<SignedOut>(); })});
  QStackedWidget window;
  auto* loading = new QWidget;
  window.addWidget(loading);
  window.setGeometry(10, 10, 1280, 720);
  window.show();
  QCoreApplication::processEvents();

  const size_t before = heapInUse();
  QWidget* first = showScreen<1>(container, window, loading);
  const size_t after = heapInUse();
  std::printf("heap held by the shown screen: %zu KiB\n", (after - before) / 1024);
  delete loading;

  auto* between = new QWidget;
  window.addWidget(between);
  window.setCurrentWidget(between);
  window.removeWidget(first);
  delete first;
  window.repaint();
  delete showScreen<2>(container, window, between);
  delete between;
  return 0;
}
