#pragma once

#include "platform/state/subscription.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace qorvel::state {

class Container;
class Ref;

enum class AutoDispose { no, yes };

namespace detail {

class ElementBase;

// What every provider shares: its identity (its address) and its lifetime rule.
class ProviderBase {
 public:
  explicit ProviderBase(AutoDispose autoDispose) : autoDispose_(autoDispose) {}
  virtual ~ProviderBase() = default;
  ProviderBase(const ProviderBase&) = delete;
  ProviderBase& operator=(const ProviderBase&) = delete;

  bool autoDispose() const { return autoDispose_ == AutoDispose::yes; }
  virtual std::shared_ptr<ElementBase> createElement(Container& container) const = 0;

 private:
  AutoDispose autoDispose_;
};

// The live state of one provider inside one container: its current build,
// what it watches, who watches it and who listens.
class ElementBase : public std::enable_shared_from_this<ElementBase> {
 public:
  ElementBase(Container& container, const ProviderBase& provider);
  virtual ~ElementBase();
  ElementBase(const ElementBase&) = delete;
  ElementBase& operator=(const ElementBase&) = delete;

  Container& container() const { return *container_; }
  const ProviderBase& provider() const { return *provider_; }
  std::uint64_t generation() const { return generation_; }
  bool mounted() const { return !disposed_; }
  bool isBuilding() const { return building_; }

  // Builds when there is no current build.
  void ensureBuilt();
  // Drops the current build; rebuilds at once when someone listens or watches,
  // else on the next read.
  void invalidate();
  // Final: runs the disposal callbacks and forgets everything.
  void dispose();

  // A listener that wakes a waiting coroutine is also called once when the
  // element is disposed, so the waiter never waits for good.
  std::uint64_t addListener(std::function<void()> onChange, bool alsoOnDispose = false);
  void removeListener(std::uint64_t id);
  bool hasListeners() const { return !listeners_.empty() || !dependents_.empty(); }

  // This element watches `dependency` for its current build.
  void watch(ElementBase& dependency);
  void addDisposeCallback(std::function<void()> callback);
  void own(Subscription subscription);
  // Disposes an unwatched auto-dispose element on the next event-loop turn.
  void scheduleDisposeCheck();

 protected:
  // Computes the state of a new build. Returns whether listeners should hear
  // of it (the first build notifies nobody).
  virtual bool performBuild(Ref ref) = 0;
  // Tells dependents and listeners that the state changed.
  void notifyListeners();

 private:
  void tearDownBuild();
  void rebuild();
  void removeDependent(ElementBase* dependent);

  Container* container_;
  const ProviderBase* provider_;
  std::uint64_t generation_ = 0;
  bool built_ = false;
  bool building_ = false;
  bool disposed_ = false;
  bool disposeCheckPending_ = false;
  bool noted_ = false;
  std::vector<std::function<void()>> disposeCallbacks_;
  std::vector<Subscription> ownedSubscriptions_;
  std::vector<std::shared_ptr<ElementBase>> dependencies_;
  std::vector<std::weak_ptr<ElementBase>> dependents_;
  std::map<std::uint64_t, std::function<void()>> listeners_;
  std::vector<std::uint64_t> calledOnDispose_;
  std::uint64_t nextListenerId_ = 1;
};

}  // namespace detail
}  // namespace qorvel::state
