#pragma once

#include "platform/state/element.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>

namespace qorvel::state {

template <typename N>
class NotifierProvider;
template <typename T>
class FutureProvider;

// A provider body's handle on its container. Asynchronous bodies take it by
// value; it stays safe to hold across awaits and reports `mounted()` false once
// its build was replaced or disposed.
class Ref {
 public:
  Ref() = default;
  Ref(std::weak_ptr<detail::ElementBase> self, std::uint64_t generation)
      : self_(std::move(self)), generation_(generation) {}

  // The provider's current value, without depending on it.
  template <typename P>
  typename P::Value read(const P& provider);
  // The provider's current value; this body is rebuilt when it changes.
  template <typename P>
  typename P::Value watch(const P& provider);
  template <typename N>
  N& notifier(const NotifierProvider<N>& provider);
  // Waits for an asynchronous provider's result, watching it.
  template <typename T>
  QCoro::Task<T> future(const FutureProvider<T>& provider);
  // Listens for as long as the current build lasts.
  template <typename P, typename F>
  void listen(const P& provider, F&& onChange, bool fireImmediately = false);
  void onDispose(std::function<void()> callback);
  void invalidate(const detail::ProviderBase& provider);
  void invalidateSelf();
  template <typename P>
  typename P::Value refresh(const P& provider);

  // True while the build this handle was made for is the current one.
  bool mounted() const;
  Container& container();

 private:
  // The element, alive and mounted; throws otherwise.
  std::shared_ptr<detail::ElementBase> element() const;
  // As element(), and also the current build (for registrations).
  std::shared_ptr<detail::ElementBase> currentBuild() const;

  std::weak_ptr<detail::ElementBase> self_;
  std::uint64_t generation_ = 0;
};

}  // namespace qorvel::state
