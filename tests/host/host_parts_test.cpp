/*
 * Tests HostParts, which registers the host's handlers on each channel in kServedChannels over a
 * MessengerLink. Calls are made from the application end with callAndWait and turned into text by
 * describe. While the parts live, an unknown method returns notImplemented, and once they are
 * destroyed every channel returns missingHandler. A second test checks that the window's close
 * goes to the application over desktop_shell, and that the tray shell hides and shows the window.
 */
#include "host/host_parts.h"
#include "host/host_window.h"
#include "host/overlay/voice_overlay.h"
#include "host/overlay/voice_overlay_window.h"
#include "host/tray/qt_tray_shell.h"
#include "platform/channels/contracts/contracts.h"
#include "platform/channels/messenger.h"
#include "tests/support/channel_call.h"

#include <QTest>

#include <gtest/gtest.h>

namespace qorvel::host {
namespace {

namespace contracts = channels::contracts;

// These are the channels HostParts must serve, and both loops in the first test walk this list.
const QStringList kServedChannels = {
    contracts::window_style::kChannel,   contracts::desktop_shell::kChannel,
    contracts::activity::kChannel,       contracts::sidetone::kChannel,
    contracts::mic_gain::kChannel,       contracts::ai_denoise::kChannel,
    contracts::voice_overlay::kChannel,  contracts::push_to_talk::kMethodsChannel,
};

// Makes a call from the application end and returns the result as text, for example "success true"
// or "notImplemented".
QString call(channels::MessengerLink& link, const QString& channel, const QString& method,
             channels::Value args = {}) {
  return testing::describe(testing::callAndWait(link.app(), channel, method, std::move(args)));
}

TEST(HostParts, ServeEveryChannelWhileTheyLiveAndNoneAfter) {
  channels::MessengerLink link;
  HostWindow window;
  QStringList logged;
  auto parts = std::make_unique<HostParts>(link.host(), &window, QIcon(),
                                           [&logged](const QString& line) { logged << line; });
  for (const QString& channel : kServedChannels)
    EXPECT_EQ(call(link, channel, "noSuchMethod"), "notImplemented") << channel.toStdString();

  // Bound to this window, and the denoise channel to the event log given.
  // The offscreen platform has no window manager to tell: kept, and said to be unserved.
  EXPECT_EQ(call(link, contracts::window_style::kChannel, "setTitleBarTheme", false),
            "notImplemented");
  // The theme call was not served, and the window kept its light title bar.
  EXPECT_FALSE(window.darkTitleBar());
  EXPECT_EQ(call(link, contracts::ai_denoise::kChannel, "configure",
                 channels::ValueMap{{"enabled", true}, {"wet", 0.55}}),
            "success true");
  // The log callback handed to HostParts received the denoise event.
  EXPECT_TRUE(logged.contains("ai_denoise_configure_on")) << logged.join(' ').toStdString();

  // The overlay stands hidden until a session shows members over a full-screen window.
  ASSERT_NE(parts->overlay(), nullptr);
  ASSERT_NE(parts->overlay()->window(), nullptr);
  EXPECT_EQ(call(link, contracts::voice_overlay::kChannel, "setSession",
                 channels::ValueMap{{"active", true}}),
            "success true");
  // An active session with no members leaves the overlay window hidden.
  EXPECT_FALSE(parts->overlay()->window()->isVisible());

  // Destroying the parts must take every handler off its channel.
  parts.reset();
  for (const QString& channel : kServedChannels)
    EXPECT_EQ(call(link, channel, "noSuchMethod"), "missingHandler") << channel.toStdString();
}

TEST(HostParts, TheWindowsCloseRequestsGoToTheApplication) {
  channels::MessengerLink link;
  HostWindow window;
  // An empty log callback is passed here.
  HostParts parts(link.host(), &window, QIcon(), {});
  int requests = 0;
  link.app()->setHandler(
      contracts::desktop_shell::kChannel,
      [&](const channels::MethodCall& c, std::unique_ptr<channels::MethodResult> r) {
        // Only close requests are counted. Every call gets an empty success, so the host side
        // always receives a reply.
        if (c.method == contracts::desktop_shell::kOnCloseRequested) ++requests;
        r->success({});
      });
  window.show();
  // close() returns false, so the close is refused and forwarded to the application as a request.
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  // The request arrives asynchronously, so the test waits for it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return requests == 1; }));

  // Hidden to the tray (minimised without one), then shown again as a second start asks.
  parts.trayShell()->hideToTray();
  parts.trayShell()->showAndActivate();
  // After hideToTray and then showAndActivate, the window is shown and not minimised.
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.isMinimized());
  // Removes the handler, whose lambda captures the local requests counter by reference.
  link.app()->setHandler(contracts::desktop_shell::kChannel, {});
}

}  // namespace
}  // namespace qorvel::host
