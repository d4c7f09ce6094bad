/*
 * Tests the native bridges between the app and the host over paired channel ends: title bar theme
 * pushes, desktop shell close requests, parsing of push-to-talk event payloads, and the
 * push-to-talk event stream. Each test links an app end and a host end through a MessengerLink,
 * and a RecordingHost on the host end records each call as "channel method arguments". Failures
 * the bridges do not hand back to a caller go to the uncaught error sink, which UncaughtCapture
 * redirects into a list. WindowsPttEvents listens on the host stream only while its keyEvent
 * signal has a receiver, and cancels when the last one goes.
 */
#include "base/async/detached.h"
#include "core/native/desktop_shell_bridge.h"
#include "core/native/title_bar_theme.h"
#include "core/native/windows_ptt.h"
#include "platform/channels/channel_errors.h"
#include "platform/channels/event_channel.h"
#include "platform/channels/method_channel.h"
#include "tests/support/channel_call.h"
#include "tests/support/recording_host.h"

#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace qorvel {
namespace {

using channels::MethodReply;
using channels::Value;
using channels::ValueMap;

// Runs ten rounds of pending events instead of waiting on a condition, so tests that expect
// nothing to arrive still settle in bounded time.
void drain() {
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

// Collects what reaches the error log while alive.
class UncaughtCapture {
 public:
  UncaughtCapture() {
    // Each entry reads "where: message", so tests can check which component logged it by its
    // prefix.
    setUncaughtErrorSink([this](std::exception_ptr e, const char* where) {
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& ex) {
        seen << QString::fromUtf8(where) + ": " + ex.what();
      }
    });
  }
  // Clears the sink so later code does not write into this destroyed object's list.
  ~UncaughtCapture() { setUncaughtErrorSink({}); }
  QStringList seen;
};

// Repeating the last theme sends nothing: three syncs give two calls, true then false.
TEST(TitleBarThemeSync, SendsOnlyChangesAndLogsFailuresOtherThanAMissingHost) {
  UncaughtCapture errors;
  channels::MessengerLink link;
  testing::RecordingHost host(link.host());
  host.serve("zandrel/window_style");
  TitleBarThemeSync sync(link.app());
  sync.sync(true);
  sync.sync(true);
  sync.sync(false);
  // Replies and calls cross the link asynchronously, so the test polls instead of checking at
  // once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.calls.size() == 2; }));
  EXPECT_EQ(host.calls, (QStringList{"zandrel/window_style setTitleBarTheme true",
                                     "zandrel/window_style setTitleBarTheme false"}));

  // From here every setTitleBarTheme gets an error reply; true differs from the last sent false,
  // so it is sent and the failure is logged.
  host.script("zandrel/window_style", "setTitleBarTheme", MethodReply::error("x", "broken"));
  sync.sync(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return errors.seen.size() == 1; }));
  EXPECT_TRUE(errors.seen.first().startsWith("title bar theme"));

  // No host serves this link, and that case is not logged: the count stays at the earlier single
  // failure.
  channels::MessengerLink bare;
  TitleBarThemeSync lonely(bare.app());
  lonely.sync(true);
  drain();
  EXPECT_EQ(errors.seen.size(), 1);
}

TEST(DesktopShellBridge, AnswersTheHostNullAndRunsTheCloseFlowOnlyForCloseRequests) {
  channels::MessengerLink link;
  DesktopShellBridge bridge(link.app());
  // Before the handler is installed a close request finds nobody.
  EXPECT_EQ(testing::describe(
                testing::callAndWait(link.host(), "zandrel/desktop_shell", "onCloseRequested")),
            "missingHandler");

  // Counts how often the close flow runs; a call made before the handler is set must not count.
  int closeRequests = 0;
  bridge.setCloseRequestedHandler([&] { ++closeRequests; });
  channels::MethodChannel host(link.host(), "zandrel/desktop_shell");
  host.invokeMethod("onCloseRequested");  // the host passes no reply handler
  drain();
  EXPECT_EQ(closeRequests, 1);
  // A caller that waits for a reply gets null back, and this second request runs the handler too.
  EXPECT_EQ(testing::describe(
                testing::callAndWait(link.host(), "zandrel/desktop_shell", "onCloseRequested")),
            "success null");
  // Other methods are also answered with null but leave the counter at 2.
  EXPECT_EQ(testing::describe(
                testing::callAndWait(link.host(), "zandrel/desktop_shell", "somethingElse", 1)),
            "success null");
  EXPECT_EQ(closeRequests, 2);
}

// One named payload and what parsing it must give; a row without an expected event must throw.
struct EventRow {
  const char* name;
  Value payload;
  std::optional<WindowsPttEvent> expected;  // none: a format error
};

// gtest prints a failing row by its name alone.
void PrintTo(const EventRow& row, std::ostream* os) {
  *os << row.name;
}

class PttEventPayload : public ::testing::TestWithParam<EventRow> {};

TEST_P(PttEventPayload, IsReadAsTheContractSays) {
  const EventRow& row = GetParam();
  if (row.expected) {
    EXPECT_EQ(windowsPttEventFrom(row.payload), *row.expected);
  } else {
    EXPECT_THROW(windowsPttEventFrom(row.payload), WindowsPttEventFormatError);
  }
}

using T = WindowsPttEventType;
// The rows fix the parsing rules: any type other than "keyDown" reads as keyUp, a missing
// "injected" reads as false, and 64-bit integers are accepted; a non-map payload, a missing
// scanCode, a floating virtualKey or a text "injected" are format errors. The last argument names
// each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Payloads, PttEventPayload,
    ::testing::Values(
        EventRow{
            "keyDown",
            ValueMap{
                {"type", "keyDown"}, {"virtualKey", 86}, {"scanCode", 47}, {"injected", false}},
            WindowsPttEvent{T::keyDown, false}},
        EventRow{
            "keyUpInjected",
            ValueMap{{"type", "keyUp"}, {"virtualKey", 86}, {"scanCode", 47}, {"injected", true}},
            WindowsPttEvent{T::keyUp, true}},
        EventRow{"otherTypeIsKeyUp",
                 ValueMap{{"type", "hold"}, {"virtualKey", 86}, {"scanCode", 47}},
                 WindowsPttEvent{T::keyUp, false}},
        EventRow{"wideIntegers",
                 ValueMap{{"type", "keyDown"},
                          {"virtualKey", Value::int64(86)},
                          {"scanCode", Value::int64(47)}},
                 WindowsPttEvent{T::keyDown, false}},
        EventRow{"notAMap", Value("keyDown"), std::nullopt},
        EventRow{"noScanCode", ValueMap{{"type", "keyDown"}, {"virtualKey", 86}}, std::nullopt},
        EventRow{"realKey", ValueMap{{"type", "keyDown"}, {"virtualKey", 86.0}, {"scanCode", 1}},
                 std::nullopt},
        EventRow{
            "textInjected",
            ValueMap{{"type", "keyDown"}, {"virtualKey", 86}, {"scanCode", 1}, {"injected", "yes"}},
            std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The host end serves the event stream and counts listens and cancels, keeping the sink so tests
// can push events.
class WindowsPttEventsTest : public ::testing::Test {
 protected:
  WindowsPttEventsTest() {
    hostEvents.setStreamHandler({
        .onListen =
            [this](const Value&, channels::EventSink s) {
              ++listens;
              sink = s;
            },
        .onCancel =
            [this](const Value&) {
              ++cancels;
              sink.reset();
            },
    });
  }
  // Fails the test if nothing is listening, then pushes one event and lets it reach the receivers.
  void send(Value payload) {
    ASSERT_TRUE(sink);
    sink->success(std::move(payload));
    drain();
  }
  static Value down() {
    return ValueMap{{"type", "keyDown"}, {"virtualKey", 86}, {"scanCode", 47}, {"injected", false}};
  }

  channels::MessengerLink link;
  channels::EventChannel hostEvents{link.host(), "app/windows_ptt/events"};
  std::optional<channels::EventSink> sink;
  int listens = 0;
  int cancels = 0;
  // Declared after link and hostEvents, so it is built after them and destroyed first.
  WindowsPttEvents events{link.app()};
};

// Two receivers share one listen; destroying a receiver drops its connection, and the stream is
// cancelled only when the last connection goes.
TEST_F(WindowsPttEventsTest, ListensOnceWhileAnythingIsConnected) {
  int a = 0;
  int b = 0;
  auto first = std::make_unique<QObject>();
  QObject second;
  QObject::connect(&events, &WindowsPttEvents::keyEvent, first.get(),
                   [&](const WindowsPttEvent&) { ++a; });
  const auto connection = QObject::connect(&events, &WindowsPttEvents::keyEvent, &second,
                                           [&](const WindowsPttEvent&) { ++b; });
  drain();
  EXPECT_EQ(listens, 1);
  send(down());
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  first.reset();  // a receiver that goes away disconnects too
  send(down());
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(cancels, 0);
  QObject::disconnect(connection);
  drain();
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(events.listening());

  // Connecting again after the cancel starts a second listen.
  QObject::connect(&events, &WindowsPttEvents::keyEvent, &second, [&](const WindowsPttEvent&) {});
  drain();
  EXPECT_EQ(listens, 2);
}

// A payload that fails to parse raises streamError and is logged, and the stream stays open for
// the next event.
TEST_F(WindowsPttEventsTest, ABadPayloadIsAStreamErrorInTheLogAndLaterEventsStillArrive) {
  UncaughtCapture errors;
  QList<WindowsPttEvent> received;
  QStringList streamErrors;
  QObject receiver;
  QObject::connect(&events, &WindowsPttEvents::keyEvent, &receiver,
                   [&](const WindowsPttEvent& e) { received << e; });
  QObject::connect(&events, &WindowsPttEvents::streamError, &receiver,
                   [&](const QString& message) { streamErrors << message; });
  drain();
  send(Value("garbage"));
  // The scanCode is text, so this is the second format error.
  send(ValueMap{{"type", "keyDown"}, {"virtualKey", 86}, {"scanCode", "47"}});
  send(down());
  EXPECT_EQ(received, (QList<WindowsPttEvent>{{WindowsPttEventType::keyDown, false}}));
  EXPECT_EQ(streamErrors.size(), 2);
  ASSERT_EQ(errors.seen.size(), 2);
  EXPECT_TRUE(errors.seen.first().startsWith("push-to-talk events"));
}

// Built with a null messenger, the object never starts listening, even with a receiver connected.
TEST(WindowsPttEventsWithoutHost, NeverListens) {
  WindowsPttEvents lonely(nullptr);
  QObject receiver;
  QObject::connect(&lonely, &WindowsPttEvents::keyEvent, &receiver, [](const WindowsPttEvent&) {});
  EXPECT_FALSE(lonely.listening());
}

}  // namespace
}  // namespace qorvel
