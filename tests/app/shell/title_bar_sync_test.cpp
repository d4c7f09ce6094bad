/*
 * Tests WindowsTitleBarSync, which calls setTitleBarTheme over the "zandrel/window_style" channel
 * when the application palette's brightness changes. The fixture saves and restores the global
 * palette, and a MessengerLink joins the app's messenger to a test-side host end.
 */
#include "base/async/detached.h"
#include "core/native/host_messenger.h"
#include "platform/channels/method_channel.h"
#include "shell/windows_title_bar_sync.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

// Starts from the current palette and replaces only the window background and text colours.
QPalette paletteWith(QColor window, QColor text) {
  QPalette p = QApplication::palette();
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  return p;
}

// Lets every queued call and reply be delivered.
void deliverQueued() {
  // Several passes, because one delivered call can queue its reply for a later pass.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// QApplication::setPalette is global, so each test's palette changes are undone in TearDown.
class TitleBarSync : public ::testing::Test {
 protected:
  void SetUp() override { saved = QApplication::palette(); }
  void TearDown() override { QApplication::setPalette(saved); }
  QPalette saved;
};

TEST_F(TitleBarSync, SendsOncePerBrightnessChange) {
  channels::MessengerLink link;
  std::vector<channels::Value> sent;
  channels::MethodChannel host(link.host(), QStringLiteral("zandrel/window_style"));
  host.setMethodCallHandler(
      [&](const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> result) {
        // Records only theme calls and answers every call with success, so nothing waits on a
        // reply.
        if (call.method == QStringLiteral("setTitleBarTheme")) sent.push_back(call.arguments);
        result->success({});
      });
  state::Container container({hostMessengerProvider.overrideWithValue(link.app())});

  QApplication::setPalette(paletteWith(Qt::black, Qt::white));
  // Construction sends the current brightness at once: the black background gives true.
  WindowsTitleBarSync sync(container, new QLabel);
  ASSERT_TRUE(QTest::qWaitFor([&] { return sent.size() == 1; }, 5000));
  EXPECT_EQ(sent.back(), channels::Value(true));

  sync.sync();  // unchanged brightness: nothing
  // A near-black palette is still dark, so only the switch to white afterwards gives a second
  // call, with false.
  QApplication::setPalette(paletteWith(QColor(20, 20, 20), QColor(240, 240, 240)));
  QApplication::setPalette(paletteWith(Qt::white, Qt::black));
  ASSERT_TRUE(QTest::qWaitFor([&] { return sent.size() == 2; }, 5000));
  EXPECT_EQ(sent.back(), channels::Value(false));
  // After the queue has drained there is still no third call, so each change of brightness sent
  // just one.
  deliverQueued();
  EXPECT_EQ(sent.size(), 2u);
}

TEST_F(TitleBarSync, AMissingHostIsIgnored) {
  channels::MessengerLink link;  // nobody serves the channel
  state::Container container({hostMessengerProvider.overrideWithValue(link.app())});
  bool reported = false;
  // Catches errors that escape detached tasks; an unanswered channel must not raise one.
  setUncaughtErrorSink([&](std::exception_ptr, const char*) { reported = true; });
  WindowsTitleBarSync sync(container, new QLabel);
  deliverQueued();
  EXPECT_FALSE(reported);
  // Resets the sink so later tests do not write to this test's local.
  setUncaughtErrorSink({});
}

}  // namespace
}  // namespace qorvel
