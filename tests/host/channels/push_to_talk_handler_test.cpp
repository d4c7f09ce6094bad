/*
 * Tests the push-to-talk handler end to end. start and stop go over the methods channel, key
 * transitions are fed in through the fake keyboard hook, and keyDown and keyUp events are
 * collected from the events channel on the app side. Events arrive through the Qt event loop, so
 * each test drains it before checking what was received. The handler reports one keyDown per press
 * of the watched key and sends a keyUp of its own when watching ends while that key is held.
 */
#include "host_channels_fixture.h"

#include "platform/channels/event_channel.h"

#include <gtest/gtest.h>

namespace qorvel::host::testing {
namespace {

using channels::Value;
using channels::ValueList;
using channels::ValueMap;
using qorvel::testing::callAndWait;

const QString kPtt = QStringLiteral("app/windows_ptt/methods");

class PushToTalkHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override { listen(); }

  // Drains after subscribing so the listener is in place before a test feeds keys; a test that
  // listens again later relies on the same step.
  void listen() {
    events.listen([this](const Value& e) { received.push_back(e); });
    drain();
  }
  // A fixed ten rounds of the event loop, not a wait on any condition.
  static void drain() {
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  }
  static Value event(const char* type, int vk, int scan, bool injected = false) {
    return ValueMap{{"type", type}, {"virtualKey", vk}, {"scanCode", scan}, {"injected", injected}};
  }
  QString start(int vk) { return host.call(kPtt, "start", ValueMap{{"virtualKey", vk}}); }

  // Declared before events, which is built from host.link.app(). Members are destroyed in reverse
  // order, so events goes first and its callback never outlives received.
  HostChannels host;
  ValueList received;
  channels::EventChannel events{host.link.app(), "app/windows_ptt/events"};
};

TEST_F(PushToTalkHandlerTest, SameKeyTwiceInstallsOneHook) {
  EXPECT_EQ(start(86), "success true");
  EXPECT_EQ(start(86), "success true");
  EXPECT_EQ(host.log.effects, QStringList{"install"});
  EXPECT_EQ(host.call(kPtt, "isListening"), "success true");
}

// Repeated downs while held are dropped. The keyUp carries its own scan code and injected flag,
// not those of the keyDown.
TEST_F(PushToTalkHandlerTest, HoldingTheKeyGivesOneDownAndOneUp) {
  start(86);
  host.hook.key(KeyTransition::down, 86, 47);
  host.hook.key(KeyTransition::down, 86, 47);  // auto-repeat
  host.hook.key(KeyTransition::down, 86, 47);
  host.hook.key(KeyTransition::up, 86, 48, true);
  drain();
  EXPECT_EQ(received, (ValueList{event("keyDown", 86, 47), event("keyUp", 86, 48, true)}));
}

TEST_F(PushToTalkHandlerTest, OtherKeysAndUnpressedReleasesSendNothing) {
  start(86);
  host.hook.key(KeyTransition::up, 86, 47);  // held before start
  host.hook.key(KeyTransition::down, 65, 30);
  host.hook.key(KeyTransition::up, 65, 30);
  drain();
  EXPECT_TRUE(received.empty());
}

// Switching keys while 86 is held sends a keyUp built from the press's scan code and injected
// flag, then uninstalls and installs again. Afterwards 86 is ignored and only 66 reports.
TEST_F(PushToTalkHandlerTest, AnotherKeyWhileHeldReleasesTheFirst) {
  start(86);
  host.hook.key(KeyTransition::down, 86, 47, true);
  EXPECT_EQ(start(66), "success true");
  drain();
  EXPECT_EQ(received, (ValueList{event("keyDown", 86, 47, true), event("keyUp", 86, 47, true)}));
  EXPECT_EQ(host.log.effects, (QStringList{"install", "uninstall", "install"}));
  host.hook.key(KeyTransition::down, 86, 47);
  host.hook.key(KeyTransition::down, 66, 48);
  drain();
  EXPECT_EQ(received.back(), event("keyDown", 66, 48));
}

TEST_F(PushToTalkHandlerTest, StopWhileHeldReleasesAndUnhooks) {
  start(86);
  host.hook.key(KeyTransition::down, 86, 47);
  EXPECT_EQ(host.call(kPtt, "stop"), "success null");
  drain();
  EXPECT_EQ(received, (ValueList{event("keyDown", 86, 47), event("keyUp", 86, 47)}));
  EXPECT_EQ(host.call(kPtt, "isListening"), "success false");
  EXPECT_FALSE(host.hook.installed());
}

TEST_F(PushToTalkHandlerTest, AHookTheSystemTakesAwayReleasesTheHeldKeyAndStopsListening) {
  start(86);
  host.hook.key(KeyTransition::down, 86, 47);
  host.hook.lose();
  drain();
  EXPECT_EQ(received, (ValueList{event("keyDown", 86, 47), event("keyUp", 86, 47)}));
  EXPECT_EQ(host.call(kPtt, "isListening"), "success false");
  // Started again, it installs again and watches.
  EXPECT_EQ(start(86), "success true");
  EXPECT_EQ(host.call(kPtt, "isListening"), "success true");
  host.hook.key(KeyTransition::down, 86, 47);
  drain();
  // The three events are the first keyDown, the keyUp sent when the hook was lost, and the keyDown
  // after reinstalling.
  EXPECT_EQ(received.size(), 3u);
}

// 1428 makes the next install fail. The key held under the old hook still gets its keyUp, and the
// handler is left watching key 0.
TEST_F(PushToTalkHandlerTest, AFailedInstallLeavesItIdle) {
  start(86);
  host.hook.key(KeyTransition::down, 86, 47);
  host.hook.failWith = 1428;
  EXPECT_EQ(
      start(66),
      R"(error hook_install_failed "Unable to install the Windows keyboard hook" {"win32Error": 1428L})");
  drain();
  EXPECT_EQ(received.back(), event("keyUp", 86, 47));
  EXPECT_EQ(host.call(kPtt, "isListening"), "success false");
  EXPECT_EQ(host.pttHandler->watchedKey(), 0);
}

// Rejected arguments reach neither the hook nor the held state, so the release of 86 still arrives
// as the second event.
TEST_F(PushToTalkHandlerTest, BadArgumentsKeepTheCurrentHook) {
  start(86);
  host.hook.key(KeyTransition::down, 86, 47);
  start(255);
  host.call(kPtt, "start");
  EXPECT_EQ(host.pttHandler->watchedKey(), 86);
  host.hook.key(KeyTransition::up, 86, 47);
  drain();
  EXPECT_EQ(received.size(), 2u);
}

TEST_F(PushToTalkHandlerTest, EventsWithoutAListenerAreLost) {
  start(86);
  events.cancel();
  drain();
  host.hook.key(KeyTransition::down, 86, 47);
  listen();
  // Attached while held: no keyDown for that press, but its keyUp.
  host.hook.key(KeyTransition::up, 86, 47);
  drain();
  EXPECT_EQ(received, ValueList{event("keyUp", 86, 47)});
}

TEST_F(PushToTalkHandlerTest, TeardownWhileHeldSendsKeyUpFirst) {
  start(86);
  host.hook.key(KeyTransition::down, 86, 47);
  host.pttHandler.reset();
  drain();
  EXPECT_EQ(received, (ValueList{event("keyDown", 86, 47), event("keyUp", 86, 47)}));
  EXPECT_EQ(host.log.effects, (QStringList{"install", "uninstall"}));
  // Once the handler is destroyed the channel has no handler, so a call gets missingHandler
  // instead of a reply.
  EXPECT_EQ(qorvel::testing::describe(callAndWait(host.link.app(), kPtt, "stop")),
            "missingHandler");
}

}  // namespace
}  // namespace qorvel::host::testing
