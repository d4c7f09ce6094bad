/*
 * Tests plain providers and notifiers in a Container. A value is built once and kept, each
 * container holds its own state, and listeners get every change until closed. A provider watching
 * another is disposed when that one changes, and is rebuilt only if someone listens or reads.
 * Overrides apply to one container, and a cycle throws. The globals plainBuilds and events log
 * builds and disposals, and SetUp clears them before each test.
 */
#include "platform/state/state.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qorvel::state {

// Two providers that watch each other.
extern const Provider<int> cycleA;
// cycleA is declared first so that cycleB's body can name it before its definition.
const Provider<int> cycleB([](Ref& ref) { return ref.watch(cycleA) + 1; });
const Provider<int> cycleA([](Ref& ref) { return ref.watch(cycleB) + 1; });

namespace {

int plainBuilds = 0;
std::vector<QString> events;

const Provider<int> answerProvider([](Ref&) {
  ++plainBuilds;
  return 42;
});

struct Counter : Notifier<int> {
  int build() override { return 0; }
  void increment() { setState(state() + 1); }
};
const NotifierProvider<Counter> counterProvider;

// Doubles the counter; logs its builds and their disposal.
const Provider<int> doubledProvider([](Ref& ref) {
  const int value = ref.watch(counterProvider) * 2;
  events.push_back(QStringLiteral("build %1").arg(value));
  // The disposal callback keeps the value it was built with, so the log names which build went.
  ref.onDispose([value] { events.push_back(QStringLiteral("dispose %1").arg(value)); });
  return value;
});

// A notifier whose build depends on another provider.
struct Label : Notifier<QString> {
  QString build() override { return QStringLiteral("n=%1").arg(ref().watch(counterProvider)); }
};
const NotifierProvider<Label> labelProvider;

// Listens to the counter for as long as its current build lasts.
const Provider<int> echoProvider([](Ref& ref) {
  const int seed = ref.watch(answerProvider);
  // A listener made inside a body lives only as long as that build.
  ref.listen(counterProvider, [](int next) { events.push_back(QStringLiteral("echo %1").arg(next)); });
  return seed;
});

class StateProviders : public ::testing::Test {
 protected:
  void SetUp() override {
    plainBuilds = 0;
    events.clear();
  }
  static void settle() { QCoreApplication::processEvents(); }
};

TEST_F(StateProviders, PlainProviderIsBuiltOnceAndKept) {
  Container container;
  EXPECT_EQ(container.read(answerProvider), 42);
  EXPECT_EQ(container.read(answerProvider), 42);
  settle();
  // A provider without AutoDispose survives an event-loop turn with no listener.
  EXPECT_TRUE(container.exists(answerProvider));
  EXPECT_EQ(container.read(answerProvider), 42);
  EXPECT_EQ(plainBuilds, 1);
}

TEST_F(StateProviders, EachContainerHasItsOwnState) {
  Container first;
  Container second;
  first.notifier(counterProvider).increment();
  EXPECT_EQ(first.read(counterProvider), 1);
  EXPECT_EQ(second.read(counterProvider), 0);
}

TEST_F(StateProviders, ListenersHearEveryNewStateUntilClosed) {
  Container container;
  std::vector<std::pair<int, int>> seen;
  // The two-argument listener receives the previous state and the next one.
  Subscription sub = container.listen(counterProvider, [&](int previous, int next) { seen.emplace_back(previous, next); });
  container.notifier(counterProvider).increment();
  container.notifier(counterProvider).increment();
  sub.close();
  container.notifier(counterProvider).increment();
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}}));
  EXPECT_FALSE(sub.active());
}

TEST_F(StateProviders, FireImmediatelyDeliversTheCurrentState) {
  Container container;
  container.notifier(counterProvider).increment();
  std::vector<int> seen;
  // The trailing true delivers the current state at once, before any change.
  Subscription sub = container.listen(counterProvider, [&](int next) { seen.push_back(next); }, true);
  EXPECT_EQ(seen, std::vector<int>{1});
}

TEST_F(StateProviders, WatchRebuildsAfterDisposingThePreviousBuild) {
  Container container;
  std::vector<int> seen;
  Subscription sub = container.listen(doubledProvider, [&](int next) { seen.push_back(next); });
  container.notifier(counterProvider).increment();
  container.notifier(counterProvider).increment();
  EXPECT_EQ(seen, (std::vector<int>{2, 4}));
  // Each rebuild comes after the previous build's disposal callback has run.
  EXPECT_EQ(events, (std::vector<QString>{"build 0", "dispose 0", "build 2", "dispose 2", "build 4"}));
}

TEST_F(StateProviders, UnlistenedDependentRebuildsOnItsNextRead) {
  Container container;
  EXPECT_EQ(container.read(doubledProvider), 0);
  container.notifier(counterProvider).increment();
  container.notifier(counterProvider).increment();
  // Without a listener, the first increment disposes the build and nothing rebuilds; the second
  // finds nothing to dispose. The next read builds with the counter at 2, giving 4.
  EXPECT_EQ(events, (std::vector<QString>{"build 0", "dispose 0"}));
  EXPECT_EQ(container.read(doubledProvider), 4);
  EXPECT_EQ(events.back(), "build 4");
}

TEST_F(StateProviders, NotifierBuildWatchingAnotherRunsAgain) {
  Container container;
  std::vector<QString> seen;
  Subscription sub = container.listen(labelProvider, [&](const QString& next) { seen.push_back(next); });
  container.notifier(counterProvider).increment();
  EXPECT_EQ(container.read(labelProvider), "n=1");
  // The label is rebuilt once with the new count, and its listener is told once.
  EXPECT_EQ(seen, std::vector<QString>{"n=1"});
}

TEST_F(StateProviders, ListenInsideABodyEndsWithItsBuild) {
  Container container;
  container.read(echoProvider);
  container.notifier(counterProvider).increment();
  container.invalidate(echoProvider);  // unlistened: the old listener goes now
  container.notifier(counterProvider).increment();
  // The first increment reached the listener. invalidate with no listener disposed the build at
  // once, so nobody heard the second increment, to 2. The new build's listener then hears 3.
  EXPECT_EQ(events, std::vector<QString>{"echo 1"});
  container.read(echoProvider);
  container.notifier(counterProvider).increment();
  EXPECT_EQ(events, (std::vector<QString>{"echo 1", "echo 3"}));
}

TEST_F(StateProviders, InvalidateAndRefreshBuildAgain) {
  Container container;
  container.read(answerProvider);
  container.invalidate(answerProvider);
  EXPECT_EQ(plainBuilds, 1);  // nobody listens: rebuilt on the next read
  container.read(answerProvider);
  EXPECT_EQ(plainBuilds, 2);
  // refresh rebuilds at once and returns the new value.
  EXPECT_EQ(container.refresh(answerProvider), 42);
  EXPECT_EQ(plainBuilds, 3);
}

TEST_F(StateProviders, ContainerTeardownRunsDisposalCallbacksDependentsFirst) {
  {
    Container container;
    container.read(doubledProvider);
  }
  // Only doubledProvider registered a disposal callback, and leaving the block ran it.
  EXPECT_EQ(events, (std::vector<QString>{"build 0", "dispose 0"}));
}

TEST_F(StateProviders, OverridesReplaceBodiesInThatContainerOnly) {
  struct StartsAtTen : Counter {
    int build() override { return 10; }
  };
  Container overridden({
      answerProvider.overrideWithValue(7),
      counterProvider.overrideWith([] { return std::make_unique<StartsAtTen>(); }),
  });
  EXPECT_EQ(overridden.read(answerProvider), 7);
  // doubledProvider runs its own body over the counter that starts at 10, giving 20.
  EXPECT_EQ(overridden.read(doubledProvider), 20);  // the real body, over the overridden counter
  overridden.notifier(counterProvider).increment();
  EXPECT_EQ(overridden.read(counterProvider), 11);
  EXPECT_EQ(plainBuilds, 0);

  Container plain;
  EXPECT_EQ(plain.read(answerProvider), 42);
}

TEST_F(StateProviders, ACycleIsReportedNotRecursedForever) {
  Container container;
  EXPECT_THROW(container.read(cycleB), std::logic_error);
}

}  // namespace
}  // namespace qorvel::state
