/*
 * Defines the templated operations of Container and Ref, which need the full provider types. Each
 * finds or creates the element through Container::element, casts it to the provider's element
 * type, then reads, listens to, refreshes or awaits it. Ref forwards to its container after
 * checking that its element is still mounted. watch, listen and onDispose also require the Ref's
 * build to be the current one.
 */
#pragma once

// Providers, notifiers and the container that holds their state. Include this
// one header.

#include "platform/state/async_value.h"
#include "platform/state/container.h"
#include "platform/state/element.h"
#include "platform/state/providers.h"
#include "platform/state/ref.h"
#include "platform/state/subscription.h"

#include <QCoroTask>
#include <QTimer>

#include <coroutine>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace qorvel::state {

namespace detail {

template <typename P>
typename P::Element& typed(ElementBase& element) {
  // Unchecked cast: an override must create the same element type as the provider it replaces.
  return static_cast<typename P::Element&>(element);
}

// Resumes a coroutine at the element's next change, or when it is disposed.
struct NextChange {
  // Keeps the element alive while the coroutine is suspended.
  std::shared_ptr<ElementBase> element;
  std::uint64_t id = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) {
    auto* e = element.get();
    auto* self = this;
    id = e->addListener(
        [e, self, handle] {
          e->removeListener(self->id);
          handle.resume();
        },
        true);
  }
  void await_resume() const noexcept {}
};

template <typename V, typename F>
void callChange(F& onChange, const V& previous, const V& next) {
  // The two-argument form wins when the callback accepts it.
  if constexpr (std::is_invocable_v<F&, const V&, const V&>) {
    onChange(previous, next);
  } else {
    onChange(next);
  }
}

}  // namespace detail

// ---- Container -------------------------------------------------------------

template <typename P>
typename P::Value Container::read(const P& provider) {
  auto e = element(provider);
  return detail::typed<P>(*e).current();
}

template <typename N>
N& Container::notifier(const NotifierProvider<N>& provider) {
  auto e = element(provider);
  return detail::typed<NotifierProvider<N>>(*e).notifier();
}

template <typename P, typename F>
Subscription Container::listen(const P& provider, F&& onChange, bool fireImmediately) {
  using V = typename P::Value;
  auto e = element(provider);
  // Value at subscription time. A change from 1 to 2 calls onChange(1, 2), and previous becomes 2.
  auto previous = std::make_shared<V>(detail::typed<P>(*e).current());
  auto callback = std::make_shared<std::decay_t<F>>(std::forward<F>(onChange));
  auto* raw = e.get();
  const std::uint64_t id = e->addListener([raw, previous, callback] {
    V next = detail::typed<P>(*raw).current();
    V before = std::exchange(*previous, next);
    detail::callChange(*callback, before, next);
  });
  Subscription subscription(e, id);
  if (fireImmediately) {
    const V now = *previous;
    // Fires with the current value as both previous and next.
    detail::callChange(*callback, now, now);
  }
  return subscription;
}

template <typename P>
typename P::Value Container::refresh(const P& provider) {
  auto e = element(provider);
  // With listeners or watchers, invalidate already rebuilt. Otherwise current() builds. A
  // FutureProvider returns loading here, keeping the earlier data.
  e->invalidate();
  return detail::typed<P>(*e).current();
}

template <typename T>
QCoro::Task<T> Container::future(const FutureProvider<T>& provider) {
  auto e = element(provider);
  // Listening keeps an auto-disposed provider alive while we wait.
  Subscription keep = listen(provider, [](const AsyncValue<T>&) {});
  AsyncValue<T> now = detail::typed<FutureProvider<T>>(*e).current();
  // A rebuild notifies while still loading, so one change is not enough and the wait repeats.
  while (now.isLoading()) {
    // A named awaiter: GCC mishandles the lifetime of temporary ones.
    detail::NextChange next{e};
    co_await next;
    // Disposal resumes the waiter through its alsoOnDispose listener.
    if (!e->mounted()) throw std::logic_error("provider disposed while awaited");
    now = detail::typed<FutureProvider<T>>(*e).current();
  }
  if (now.hasError()) std::rethrow_exception(now.error());
  co_return now.value();
}

// ---- Ref -------------------------------------------------------------------

inline std::shared_ptr<detail::ElementBase> Ref::element() const {
  auto e = self_.lock();
  if (!e || !e->mounted()) throw std::logic_error("provider reference used after disposal");
  return e;
}

inline std::shared_ptr<detail::ElementBase> Ref::currentBuild() const {
  auto e = element();
  if (e->generation() != generation_) throw std::logic_error("provider reference of a replaced build");
  return e;
}

inline bool Ref::mounted() const {
  auto e = self_.lock();
  return e && e->mounted() && e->generation() == generation_;
}

inline Container& Ref::container() { return element()->container(); }

template <typename P>
typename P::Value Ref::read(const P& provider) {
  return element()->container().read(provider);
}

template <typename P>
typename P::Value Ref::watch(const P& provider) {
  auto self = currentBuild();
  auto dependency = self->container().element(provider);
  // Read before the edge is added, so a dependency whose build throws leaves no edge behind.
  auto value = detail::typed<P>(*dependency).current();
  self->watch(*dependency);
  return value;
}

template <typename N>
N& Ref::notifier(const NotifierProvider<N>& provider) {
  return element()->container().notifier(provider);
}

template <typename T>
QCoro::Task<T> Ref::future(const FutureProvider<T>& provider) {
  // Watching first makes this build rebuild when the awaited provider changes.
  watch(provider);
  Container& c = container();
  co_return co_await c.future(provider);
}

template <typename P, typename F>
void Ref::listen(const P& provider, F&& onChange, bool fireImmediately) {
  auto self = currentBuild();
  // Owned by the current build: the next teardown closes it.
  self->own(self->container().listen(provider, std::forward<F>(onChange), fireImmediately));
}

inline void Ref::onDispose(std::function<void()> callback) { currentBuild()->addDisposeCallback(std::move(callback)); }

inline void Ref::invalidate(const detail::ProviderBase& provider) { element()->container().invalidate(provider); }

inline void Ref::invalidateSelf() {
  auto self = element();
  if (!self->isBuilding()) {
    self->invalidate();
    return;
  }
  // From inside its own build: after the build is done.
  QTimer::singleShot(0, self->container().context(), [weak = self_] {
    if (auto e = weak.lock(); e && e->mounted()) e->invalidate();
  });
}

template <typename P>
typename P::Value Ref::refresh(const P& provider) {
  return element()->container().refresh(provider);
}

}  // namespace qorvel::state
