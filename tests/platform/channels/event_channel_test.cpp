/*
 * Tests the event stream carried over a MessengerLink. The fixture's host channel installs a
 * stream handler that logs "listen" and "cancel" and keeps the args and the EventSink it is given.
 * Each test opens an app-side channel on the same name, calls listen, and runs drainEvents before
 * checking anything, because listen, cancel and every event only arrive through queued deliveries.
 * The sink is how the host pushes values or errors to the app's callbacks. Cancelling, listening
 * again or destroying the app channel reaches onCancel and leaves the old sink inactive.
 */
#include "platform/channels/event_channel.h"

#include "platform/channels/channel_errors.h"

#include "channel_test_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace qorvel::channels {
namespace {

using testing::drainEvents;

// The fixture owns the link and the host end, so every test starts with a fresh handler, log and
// sink.
class EventChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.setStreamHandler({
        .onListen =
            [this](const Value& args, EventSink s) {
              log << "listen";
              listenArgs = args;
              sink = s;
            },
        .onCancel = [this](const Value&) { log << "cancel"; },
    });
  }

  QStringList log;
  Value listenArgs;
  // Empty until onListen has run, which only happens after a drain.
  std::optional<EventSink> sink;
  MessengerLink link;
  // Declared after link, so link is built first and is alive when link.host() is called here.
  EventChannel host{link.host(), "test/events"};
};

TEST_F(EventChannelTest, EventsFlowOnlyWhileListening) {
  EventChannel app(link.app(), "test/events");
  ValueList received;
  app.listen([&](const Value& e) { received.push_back(e); }, {}, ValueMap{{"k", 1}});
  EXPECT_FALSE(sink);  // listening is a queued call too
  drainEvents();
  ASSERT_TRUE(sink);
  // The third argument of listen reaches onListen unchanged as its args.
  EXPECT_EQ(listenArgs, Value(ValueMap{{"k", 1}}));
  EXPECT_TRUE(sink->active());

  sink->success(ValueMap{{"type", "keyDown"}});
  sink->success(ValueMap{{"type", "keyUp"}});
  drainEvents();
  // Two successes sent before one drain arrive in the order they were sent.
  EXPECT_EQ(received, (ValueList{ValueMap{{"type", "keyDown"}}, ValueMap{{"type", "keyUp"}}}));

  app.cancel();
  // listening() turns false at once, but the host only hears the cancel after the next drain.
  EXPECT_FALSE(app.listening());
  drainEvents();
  EXPECT_EQ(log, (QStringList{"listen", "cancel"}));
  EXPECT_FALSE(sink->active());
  // A success on a sink that is no longer active reaches no callback, so received stays at 2.
  sink->success("lost");
  drainEvents();
  EXPECT_EQ(received.size(), 2u);
}

TEST_F(EventChannelTest, ListeningAgainReplacesTheEarlierListener) {
  EventChannel app(link.app(), "test/events");
  QStringList got;
  app.listen([&](const Value&) { got << "first"; });
  drainEvents();
  // Copied so the first sink can still be checked and used after the second listen replaces it.
  const EventSink firstSink = *sink;

  app.listen([&](const Value&) { got << "second"; });
  drainEvents();
  // A second listen on the same channel makes the host see a cancel before the new listen.
  EXPECT_EQ(log, (QStringList{"listen", "cancel", "listen"}));
  EXPECT_FALSE(firstSink.active());
  EXPECT_TRUE(sink->active());

  // Only the current sink delivers, so got ends up holding "second" alone.
  firstSink.success(1);
  sink->success(2);
  drainEvents();
  EXPECT_EQ(got, QStringList{"second"});
}

TEST_F(EventChannelTest, ErrorEventsReachTheErrorHandler) {
  EventChannel app(link.app(), "test/events");
  std::optional<ChannelError> error;
  int events = 0;
  app.listen([&](const Value&) { ++events; },
             [&](std::exception_ptr e) {
               // The error callback gets an exception_ptr, and rethrowing it is the only way to
               // read the ChannelError's fields.
               try {
                 std::rethrow_exception(e);
               } catch (const ChannelError& ce) {
                 error = ce;
               }
             });
  drainEvents();
  // An error is followed by a success, so the test shows that one error does not close the stream.
  sink->error("boom", "It broke.", 7);
  sink->success(1);
  drainEvents();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, QStringLiteral("boom"));
  EXPECT_EQ(error->message, QStringLiteral("It broke."));
  EXPECT_EQ(error->details, Value(7));
  EXPECT_EQ(events, 1);  // the stream goes on after an error
}

// Leaving the scope destroys the listening channel, and that alone must send a cancel.
TEST_F(EventChannelTest, DroppingTheListenerCancels) {
  {
    EventChannel app(link.app(), "test/events");
    app.listen([](const Value&) {});
    drainEvents();
  }
  // The cancel sent by the destructor is queued too, so a drain is still needed.
  drainEvents();
  EXPECT_EQ(log, (QStringList{"listen", "cancel"}));
}

// No stream handler on the host end: the listen fails through the error callback with
// MissingHostError, and only after a drain.
TEST(EventChannel, ListeningWithoutAHostReportsAMissingHost) {
  MessengerLink link;
  EventChannel app(link.app(), "test/events");
  bool missing = false;
  app.listen([](const Value&) {},
             [&](std::exception_ptr e) {
               try {
                 std::rethrow_exception(e);
               } catch (const MissingHostError&) {
                 missing = true;
               }
             });
  drainEvents();
  EXPECT_TRUE(missing);
}

}  // namespace
}  // namespace qorvel::channels
