#pragma once

#include "platform/state/element.h"
#include "platform/state/subscription.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qorvel::state {

template <typename N>
class NotifierProvider;
template <typename T>
class FutureProvider;

// Replaces one provider's body inside one container (tests).
struct Override {
  const detail::ProviderBase* provider = nullptr;
  std::function<std::shared_ptr<detail::ElementBase>(Container&)> create;
};

// Holds the live state of every provider used through it. One per
// application run (and one per test); single-threaded, on the main loop.
class Container {
 public:
  explicit Container(std::vector<Override> overrides = {});
  ~Container();
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  template <typename P>
  typename P::Value read(const P& provider);
  template <typename N>
  N& notifier(const NotifierProvider<N>& provider);
  // `onChange(next)` or `onChange(previous, next)` after every change.
  template <typename P, typename F>
  [[nodiscard]] Subscription listen(const P& provider, F&& onChange, bool fireImmediately = false);
  void invalidate(const detail::ProviderBase& provider);
  template <typename P>
  typename P::Value refresh(const P& provider);
  // Waits until an asynchronous provider settles: its data, or its error thrown.
  template <typename T>
  QCoro::Task<T> future(const FutureProvider<T>& provider);
  bool exists(const detail::ProviderBase& provider) const;

  // The element of a provider, made on first use.
  std::shared_ptr<detail::ElementBase> element(const detail::ProviderBase& provider);
  // Receives the container's queued work; dropped with it.
  QObject* context() { return &context_; }
  void forget(const detail::ElementBase& element);
  void noteBuilt(const std::shared_ptr<detail::ElementBase>& element);

 private:
  QObject context_;
  std::unordered_map<const detail::ProviderBase*, Override> overrides_;
  std::unordered_map<const detail::ProviderBase*, std::shared_ptr<detail::ElementBase>> elements_;
  // Order of first completed builds; teardown runs newest first, so a
  // provider goes before the ones it watches.
  std::vector<std::weak_ptr<detail::ElementBase>> order_;
  bool tearingDown_ = false;
};

}  // namespace qorvel::state
