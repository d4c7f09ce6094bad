/*
 * Tests FutureProvider in a Container: a fetch coroutine, held at a Gate until the test releases
 * it, moves an AsyncValue from loading to data or error. The global backend counts fetches and
 * disposals and decides whether a fetch fails; SetUp joins it to the fixture's gate and TearDown
 * resets it. The tests show that auto-disposed providers are dropped on an event-loop turn after
 * their last listener or watcher goes. They also show that refresh keeps the previous value or
 * error while loading, that a replaced fetch's late result is discarded, and that future() waits
 * for the next settled result.
 */
#include "platform/state/state.h"
#include "tests/platform/state/gate.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace qorvel::state {
namespace {

using testing::Gate;

// The fetch of the test's provider: each run gets the next number, waits at the
// gate, and fails when asked to.
struct Backend {
  int fetches = 0;
  int disposals = 0;
  bool fail = false;
  Gate* gate = nullptr;
};
// Global, so that the captureless provider bodies at namespace scope can reach it.
Backend backend;

const FutureProvider<int> numberProvider([](Ref ref) -> QCoro::Task<int> {
  // The number and the fail flag are both read before the gate. The first fetch therefore yields
  // 10 and the second 20, and changing backend.fail later does not affect a fetch already waiting.
  const int mine = ++backend.fetches;
  const bool fail = backend.fail;
  // Counted once for each build of this provider that is disposed.
  ref.onDispose([] { ++backend.disposals; });
  if (backend.gate) co_await backend.gate->wait();
  if (fail) throw std::runtime_error("fetch failed");
  co_return mine * 10;
});

struct Filter : Notifier<int> {
  int build() override { return 1; }
  void set(int value) { setState(value); }
};
const NotifierProvider<Filter> filterProvider;

// Re-fetches whenever the filter changes.
const FutureProvider<int> filteredProvider([](Ref ref) -> QCoro::Task<int> {
  const int filter = ref.watch(filterProvider);
  ++backend.fetches;
  if (backend.gate) co_await backend.gate->wait();
  co_return filter * 100;
});

const FutureProvider<int> keptProvider(
    [](Ref) -> QCoro::Task<int> {
      ++backend.fetches;
      co_return 5;
    },
    AutoDispose::no);

// when() shows a held value or error ahead of loading: a refreshing value that still has old data
// shows that data.
QString shown(const AsyncValue<int>& value) {
  return value.when([](int v) { return QString::number(v); },
                    [](std::exception_ptr) { return QStringLiteral("error"); },
                    [] { return QStringLiteral("loading"); });
}

class StateFutures : public ::testing::Test {
 protected:
  void SetUp() override { backend = Backend{.gate = &gate}; }
  void TearDown() override { backend = Backend{}; }
  // One pass of the event loop; auto-disposal of unwatched providers happens on such a turn.
  static void settle() { QCoreApplication::processEvents(); }

  Gate gate;
};

TEST_F(StateFutures, LoadsThenDelivers) {
  Container container;
  std::vector<QString> seen;
  Subscription sub = container.listen(numberProvider, [&](const AsyncValue<int>& v) { seen.push_back(shown(v)); });
  EXPECT_EQ(shown(container.read(numberProvider)), "loading");
  gate.release();
  // The listener is not told of the initial loading state, only of the result.
  EXPECT_EQ(seen, std::vector<QString>{"10"});
  EXPECT_FALSE(container.read(numberProvider).isLoading());
}

TEST_F(StateFutures, DroppedWhenTheLastListenerGoesAndFetchedAgainLater) {
  Container container;
  {
    Subscription first = container.listen(numberProvider, [](const AsyncValue<int>&) {});
    Subscription second = container.listen(numberProvider, [](const AsyncValue<int>&) {});
    gate.release();
    first.close();
    settle();
    EXPECT_TRUE(container.exists(numberProvider));  // one listener is left
  }
  // Leaving the block closed the second subscription; one turn later the provider and its build
  // are gone.
  settle();
  EXPECT_FALSE(container.exists(numberProvider));
  EXPECT_EQ(backend.disposals, 1);

  Subscription again = container.listen(numberProvider, [](const AsyncValue<int>&) {});
  EXPECT_EQ(shown(container.read(numberProvider)), "loading");
  gate.release();
  EXPECT_EQ(shown(container.read(numberProvider)), "20");
  EXPECT_EQ(backend.fetches, 2);
}

TEST_F(StateFutures, AWatchingProviderKeepsItAlive) {
  static const Provider<int> watcher([](Ref& ref) { return ref.watch(numberProvider).valueOr(-1); },
                                     AutoDispose::yes);
  Container container;
  Subscription sub = container.listen(watcher, [](int) {});
  gate.release();
  // The watcher was rebuilt once the fetch ended and now reads 10 instead of the -1 fallback.
  EXPECT_EQ(container.read(watcher), 10);
  settle();
  EXPECT_TRUE(container.exists(numberProvider));
  sub.close();
  settle();  // the watcher goes first...
  settle();  // ...then what it watched
  EXPECT_FALSE(container.exists(numberProvider));
}

TEST_F(StateFutures, AnUnwatchedReadIsDroppedOnTheNextTurn) {
  Container container;
  container.read(numberProvider);
  EXPECT_TRUE(container.exists(numberProvider));
  settle();
  EXPECT_FALSE(container.exists(numberProvider));
  gate.release();  // the abandoned fetch finishes into nothing
  EXPECT_FALSE(container.exists(numberProvider));
}

TEST_F(StateFutures, RefreshKeepsThePreviousValueUntilTheNewOneArrives) {
  Container container;
  std::vector<QString> seen;
  Subscription sub = container.listen(numberProvider, [&](const AsyncValue<int>& v) { seen.push_back(shown(v)); });
  gate.release();

  const AsyncValue<int> refreshing = container.refresh(numberProvider);
  EXPECT_TRUE(refreshing.isLoading());
  // refresh at once returns a value that is loading and refreshing yet still holds 10; the
  // listener is told of it too, hence the second 10.
  EXPECT_TRUE(refreshing.isRefreshing());
  EXPECT_EQ(refreshing.value(), 10);
  EXPECT_EQ(shown(refreshing), "10");
  gate.release();
  EXPECT_EQ(seen, (std::vector<QString>{"10", "10", "20"}));
}

TEST_F(StateFutures, InvalidateWhileListenedFetchesAgainAtOnce) {
  Container container;
  Subscription sub = container.listen(numberProvider, [](const AsyncValue<int>&) {});
  gate.release();
  container.invalidate(numberProvider);
  // With a listener, invalidate disposes the old build once and starts the next fetch without
  // waiting for a read.
  EXPECT_EQ(backend.fetches, 2);
  EXPECT_EQ(backend.disposals, 1);
}

TEST_F(StateFutures, AFailedFetchBecomesAnErrorKeepingEarlierData) {
  Container container;
  backend.fail = true;
  Subscription sub = container.listen(numberProvider, [](const AsyncValue<int>&) {});
  gate.release();
  AsyncValue<int> failed = container.read(numberProvider);
  EXPECT_TRUE(failed.hasError());
  EXPECT_FALSE(failed.hasValue());
  EXPECT_EQ(shown(failed), "error");

  backend.fail = false;
  container.refresh(numberProvider);
  EXPECT_EQ(shown(container.read(numberProvider)), "error");  // the error stays shown while retrying
  gate.release();
  EXPECT_EQ(shown(container.read(numberProvider)), "20");

  backend.fail = true;
  container.refresh(numberProvider);
  gate.release();
  AsyncValue<int> again = container.read(numberProvider);
  EXPECT_TRUE(again.hasError());
  // The new error keeps the last good value, 20, while shown() reports the error.
  EXPECT_EQ(again.value(), 20);
  EXPECT_EQ(shown(again), "error");
}

TEST_F(StateFutures, AReplacedFetchResultIsDropped) {
  Gate slow;
  Container container;
  Subscription sub = container.listen(numberProvider, [](const AsyncValue<int>&) {});
  backend.gate = &slow;  // the second fetch waits elsewhere
  container.refresh(numberProvider);
  gate.release();  // the first fetch ends late: replaced, so nothing lands
  // The first fetch returned 10 after it was replaced, but nothing landed: the state is still the
  // refresh's loading, with no earlier value.
  EXPECT_TRUE(container.read(numberProvider).isLoading());
  EXPECT_FALSE(container.read(numberProvider).hasValue());
  slow.release();
  EXPECT_EQ(container.read(numberProvider).value(), 20);
}

TEST_F(StateFutures, WatchingANotifierFetchesAgainOnItsChanges) {
  Container container;
  std::vector<QString> seen;
  Subscription sub = container.listen(filteredProvider, [&](const AsyncValue<int>& v) { seen.push_back(shown(v)); });
  gate.release();
  container.notifier(filterProvider).set(2);
  // Changing the filter restarts the fetch, which keeps 100 while it runs; the listener hears 100
  // twice, then 200.
  EXPECT_TRUE(container.read(filteredProvider).isRefreshing());
  gate.release();
  EXPECT_EQ(seen, (std::vector<QString>{"100", "100", "200"}));
}

TEST_F(StateFutures, FutureWaitsForTheNewResultAfterAnInvalidate) {
  Container container;
  Subscription sub = container.listen(numberProvider, [](const AsyncValue<int>&) {});
  gate.release();
  container.invalidate(numberProvider);
  // open() comes from a zero timer because waitFor blocks in its own event loop; the timer fires
  // there and the fetch resumes a turn later. future() then gives the new fetch's 20, not the
  // cached 10.
  QTimer::singleShot(0, &gate, [this] { gate.open(); });
  EXPECT_EQ(QCoro::waitFor(container.future(numberProvider)), 20);

  backend.fail = true;
  container.invalidate(numberProvider);
  QTimer::singleShot(0, &gate, [this] { gate.open(); });
  bool threw = false;
  bool done = false;
  // Named, so that its captures outlive the coroutine.
  auto await = [&]() -> QCoro::Task<void> {
    try {
      // A failed fetch makes the awaited future throw the exception the fetch threw.
      co_await container.future(numberProvider);
    } catch (const std::runtime_error&) {
      threw = true;
    }
    done = true;
  };
  await();
  EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 2000));
  EXPECT_TRUE(threw);
}

TEST_F(StateFutures, AFutureAwaitedWhenTheContainerGoesEndsWithAFailure) {
  // The awaited provider is still fetching (its gate stays closed) when the
  // container goes: the waiter fails instead of staying suspended for good.
  auto container = std::make_unique<Container>();
  bool threw = false;
  bool done = false;
  auto await = [&]() -> QCoro::Task<void> {
    try {
      co_await container->future(numberProvider);
    } catch (const std::logic_error&) {
      threw = true;
    }
    done = true;
  };
  await();
  settle();
  EXPECT_FALSE(done);
  container.reset();
  // Destroying the container ends the wait at once, with a logic_error.
  EXPECT_TRUE(done);
  EXPECT_TRUE(threw);
}

TEST_F(StateFutures, KeptAsyncProviderStaysWithoutListeners) {
  Container container;
  container.read(keptProvider);
  settle();
  EXPECT_TRUE(container.exists(keptProvider));
  EXPECT_EQ(container.read(keptProvider).value(), 5);
  // With AutoDispose::no the provider outlives the turn, and it was fetched only once.
  EXPECT_EQ(backend.fetches, 1);
}

TEST_F(StateFutures, OverrideWithValueNeedsNoFetch) {
  Container container({numberProvider.overrideWithValue(7)});
  EXPECT_EQ(container.read(numberProvider).value(), 7);
  EXPECT_EQ(backend.fetches, 0);
}

}  // namespace
}  // namespace qorvel::state
