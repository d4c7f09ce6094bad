/*
 * Tests request and reply over MethodChannel, with one channel on each end of a MessengerLink
 * sharing a name. invoke returns a QCoro task that awaitTask waits on, or that a coroutine
 * co_awaits. invokeMethod takes a callback that gets a MethodReply, or no callback when no reply
 * is wanted. The handler on the other end gets the MethodCall and owns a MethodResult that it
 * answers once with success, error or notImplemented. It may also drop the result, or hold it and
 * answer later. Each call and each reply is a queued delivery. Destroying the link drops pending
 * work, and awaited calls then fail with MissingHostError without the event loop running.
 */
#include "platform/channels/method_channel.h"

#include "channel_test_support.h"
#include "tests/support/await_task.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace qorvel::channels {
namespace {

using testing::drainEvents;
using testing::WarningCapture;

class MethodChannelTest : public ::testing::Test {
 protected:
  // Declared before both channels because they are built from its ends.
  MessengerLink link;
  MethodChannel hostSide{link.host(), QStringLiteral("test/channel")};
  MethodChannel appSide{link.app(), QStringLiteral("test/channel")};
};

TEST_F(MethodChannelTest, SuccessCarriesTheValueAndTheArguments) {
  std::optional<MethodCall> seen;
  hostSide.setMethodCallHandler([&](const MethodCall& call, std::unique_ptr<MethodResult> result) {
    seen = call;
    result->success(ValueMap{{"ok", true}});
  });
  const Value reply = qorvel::testing::awaitTask(appSide.invoke("doIt", ValueMap{{"x", 1}}));
  EXPECT_EQ(reply, Value(ValueMap{{"ok", true}}));
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->method, QStringLiteral("doIt"));
  EXPECT_EQ(seen->arguments, Value(ValueMap{{"x", 1}}));
}

TEST_F(MethodChannelTest, ErrorReachesTheCallerWithCodeMessageAndDetails) {
  hostSide.setMethodCallHandler([](const MethodCall&, std::unique_ptr<MethodResult> result) {
    result->error("bad", "Bad thing.", ValueMap{{"win32Error", Value::int64(5)}});
  });
  try {
    qorvel::testing::awaitTask(appSide.invoke("doIt"));
    FAIL() << "expected a ChannelError";
  } catch (const ChannelError& e) {
    EXPECT_EQ(e.code, QStringLiteral("bad"));
    EXPECT_EQ(e.message, QStringLiteral("Bad thing."));
    EXPECT_EQ(e.details, Value(ValueMap{{"win32Error", Value::int64(5)}}));
    // Besides what the handler gave, the error also names the channel and method it came from.
    EXPECT_EQ(e.channel, QStringLiteral("test/channel"));
    EXPECT_EQ(e.method, QStringLiteral("doIt"));
  }
}

// Three states are checked in order: no handler, a handler that declines, and a handler set back
// to empty. Only the middle one gives NotImplementedError.
TEST_F(MethodChannelTest, NotImplementedAndMissingHostAreDistinctFailures) {
  // No handler at all: the messenger reports a missing host.
  EXPECT_THROW(qorvel::testing::awaitTask(appSide.invoke("doIt")), MissingHostError);

  hostSide.setMethodCallHandler(
      [](const MethodCall&, std::unique_ptr<MethodResult> result) { result->notImplemented(); });
  try {
    qorvel::testing::awaitTask(appSide.invoke("doIt"));
    FAIL() << "expected NotImplementedError";
  } catch (const MissingHostError&) {
    FAIL() << "not-implemented must not look like a missing host";
  } catch (const NotImplementedError& e) {
    EXPECT_EQ(e.method, QStringLiteral("doIt"));
  }

  // Setting an empty handler takes the host back to the missing-host case.
  hostSide.setMethodCallHandler({});
  EXPECT_THROW(qorvel::testing::awaitTask(appSide.invoke("doIt")), MissingHostError);
}

TEST_F(MethodChannelTest, AHandlerOnTheSameEndIsNotTheOtherSide) {
  appSide.setMethodCallHandler(
      [](const MethodCall&, std::unique_ptr<MethodResult> result) { result->success(1); });
  // A handler only answers calls from the other end, so the app end still sees no host.
  EXPECT_THROW(qorvel::testing::awaitTask(appSide.invoke("doIt")), MissingHostError);
}

TEST_F(MethodChannelTest, HostCallsTheApplicationToo) {
  QStringList calls;
  appSide.setMethodCallHandler([&](const MethodCall& call, std::unique_ptr<MethodResult> result) {
    calls << call.method;
    result->success();
  });
  // No callback means no reply is wanted, and the call is still delivered after a drain.
  hostSide.invokeMethod("onCloseRequested");  // no reply wanted
  drainEvents();
  EXPECT_EQ(calls, QStringList{QStringLiteral("onCloseRequested")});
  // success() with no value answers with a null Value.
  EXPECT_EQ(qorvel::testing::awaitTask(hostSide.invoke("other")), Value());
}

TEST_F(MethodChannelTest, CallsAndRepliesAreQueuedNeverReentrant) {
  QStringList order;
  hostSide.setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> result) {
    order << "handler";
    result->success(1);
    order << "answered";
  });
  appSide.invokeMethod("doIt", {}, [&](MethodReply reply) {
    order << "reply";
    EXPECT_EQ(reply.kind, MethodReply::Kind::Success);
  });
  // Nothing runs inside invokeMethod itself, so "sent" is the only entry until the drain.
  order << "sent";
  EXPECT_EQ(order, QStringList{"sent"});
  drainEvents();
  // The reply is posted from inside the handler but delivered after it returns, so "answered"
  // comes before "reply".
  EXPECT_EQ(order, (QStringList{"sent", "handler", "answered", "reply"}));
}

TEST_F(MethodChannelTest, MissingHostIsAlsoQueued) {
  bool replied = false;
  appSide.invokeMethod("doIt", {}, [&](MethodReply reply) {
    replied = true;
    EXPECT_EQ(reply.kind, MethodReply::Kind::MissingHandler);
  });
  // Even a call with no handler is answered later through the queue, not within invokeMethod.
  EXPECT_FALSE(replied);
  drainEvents();
  EXPECT_TRUE(replied);
}

TEST_F(MethodChannelTest, SecondAnswerIsCaughtAndIgnored) {
  WarningCapture capture;
  bool secondAccepted = true;
  hostSide.setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> result) {
    result->success("first");
    result->error("late", "Too late.");
    result->notImplemented();
    // answered() is already true after the first success, so secondAccepted becomes false.
    secondAccepted = !result->answered();
  });
  int replies = 0;
  appSide.invokeMethod("doIt", {}, [&](MethodReply reply) {
    ++replies;
    EXPECT_EQ(reply.kind, MethodReply::Kind::Success);
    EXPECT_EQ(reply.value, Value("first"));
  });
  drainEvents();
  EXPECT_EQ(replies, 1);
  EXPECT_FALSE(secondAccepted);
  // Each of the two later answers is ignored with its own warning, and the caller gets one reply
  // carrying the first value.
  ASSERT_EQ(capture.warnings().size(), 2);
  EXPECT_TRUE(capture.warnings().at(0).contains("answered twice"));
}

TEST_F(MethodChannelTest, ADroppedResultRepliesNullSoTheCallerGoesOn) {
  WarningCapture capture;
  // The handler drops its result unanswered, yet the caller still gets a null reply, with one
  // warning.
  hostSide.setMethodCallHandler([](const MethodCall&, std::unique_ptr<MethodResult>) {});
  EXPECT_EQ(qorvel::testing::awaitTask(appSide.invoke("doIt")), Value());
  EXPECT_EQ(capture.warnings().size(), 1);
}

TEST_F(MethodChannelTest, AnAnswerGivenLaterStillArrives) {
  std::unique_ptr<MethodResult> held;
  hostSide.setMethodCallHandler(
      [&](const MethodCall&, std::unique_ptr<MethodResult> result) { held = std::move(result); });
  std::optional<MethodReply> got;
  appSide.invokeMethod("doIt", {}, [&](MethodReply reply) { got = std::move(reply); });
  drainEvents();
  ASSERT_TRUE(held);
  EXPECT_FALSE(got);
  held->success(true);
  // Answering later still goes through the queue, so the reply needs one more drain.
  EXPECT_FALSE(got);  // still queued
  drainEvents();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->value, Value(true));
}

TEST(MessengerLink, DroppingTheLinkDropsPendingWork) {
  bool handled = false;
  bool replied = false;
  {
    MessengerLink link;
    // The handler stays registered after this temporary channel is gone, which the later tests
    // need.
    MethodChannel(link.host(), "c")
        .setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> r) {
          handled = true;
          r->success();
        });
    MethodChannel(link.app(), "c").invokeMethod("m", {}, [&](MethodReply) { replied = true; });
  }
  // The link is destroyed before any delivery ran, so neither the handler nor the reply callback
  // ever runs.
  drainEvents();
  EXPECT_FALSE(handled);
  EXPECT_FALSE(replied);
}

TEST(MessengerLink, AnAwaitedCallFailsAsMissingHostWhenTheLinkGoesFirst) {
  // The link goes: before the call reaches the host, while the host holds the
  // result (answered later, into a dead link), and with the reply already posted.
  enum class When { beforeDelivery, whileHeld, replyPosted };
  // Each pass builds a new link and destroys it at a different stage of the same call.
  for (const When when : {When::beforeDelivery, When::whileHeld, When::replyPosted}) {
    std::unique_ptr<MethodResult> held;
    auto link = std::make_unique<MessengerLink>();
    MethodChannel(link->host(), "c")
        .setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> r) {
          if (when == When::replyPosted)
            r->success(1);
          else
            held = std::move(r);
        });
    std::optional<QString> outcome;
    // The coroutine starts at once and runs until co_await. Its channel parameter is copied into
    // the coroutine frame, so it outlives the temporary passed in.
    auto call = [](MethodChannel channel, std::optional<QString>& out) -> QCoro::Task<void> {
      try {
        co_await channel.invoke("m");
        out = QStringLiteral("value");
      } catch (const MissingHostError&) {
        out = QStringLiteral("missing host");
      }
    }(MethodChannel(link->app(), "c"), outcome);
    // One processEvents delivers the call to the host. In the held case the result is kept; in the
    // posted case the reply is queued but not yet delivered.
    if (when != When::beforeDelivery) QCoreApplication::processEvents();
    // Destroying the link must resume the waiting coroutine with MissingHostError right here. Then
    // held is dropped, answering into a link that no longer exists.
    link.reset();
    held.reset();
    // At once: no event loop needs to run again (at exit none does).
    EXPECT_EQ(outcome, QStringLiteral("missing host")) << int(when);
    // Draining afterwards must not change or repeat the outcome.
    drainEvents();
    EXPECT_EQ(outcome, QStringLiteral("missing host")) << int(when);
  }
}

TEST(MessengerLink, ACallerWokenByTheLinksTeardownThatCallsAgainFailsAtOnceToo) {
  auto link = std::make_unique<MessengerLink>();
  MethodChannel(link->host(), "c")
      .setMethodCallHandler([](const MethodCall&, std::unique_ptr<MethodResult> r) { r->success(); });
  QStringList outcomes;
  // The coroutine calls twice. The first failure resumes it while the link is being destroyed, and
  // the second invoke must fail at once as well.
  auto calls = [](MethodChannel channel, QStringList& out) -> QCoro::Task<void> {
    for (int i = 0; i < 2; ++i) {
      try {
        co_await channel.invoke("m");
        out << QStringLiteral("value");
      } catch (const MissingHostError&) {
        out << QStringLiteral("missing host");
      }
    }
  }(MethodChannel(link->app(), "c"), outcomes);
  link.reset();
  // Both outcomes are present straight after reset, before any event loop runs.
  EXPECT_EQ(outcomes, (QStringList{"missing host", "missing host"}));
  drainEvents();
  EXPECT_EQ(outcomes, (QStringList{"missing host", "missing host"}));
}

}  // namespace
}  // namespace qorvel::channels
