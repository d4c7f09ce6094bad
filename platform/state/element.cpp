/*
 * Runs one provider's element through its lifecycle: building through performBuild, tearing a
 * build down, invalidating, listening and auto-disposal. An element holds strong pointers to what
 * it watches and weak pointers to its watchers. A watched element therefore lives while the
 * elements built on it live. Invalidation reaches dependents first, then listeners. Unwatched
 * auto-dispose elements are dropped on a zero-delay timer.
 */
#include "platform/state/element.h"

#include "platform/state/container.h"
#include "platform/state/ref.h"

#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace qorvel::state::detail {

ElementBase::ElementBase(Container& container, const ProviderBase& provider)
    : container_(&container), provider_(&provider) {}

ElementBase::~ElementBase() = default;

void ElementBase::ensureBuilt() {
  if (disposed_) throw std::logic_error("provider used after it was disposed");
  // Checked after disposed_. A cycle such as A watches B, B watches A re-enters ensureBuilt on A
  // while building_ is still set.
  if (building_) throw std::logic_error("provider depends on itself");
  if (built_) return;
  rebuild();
  // Only the first completed build is recorded, so rebuilds do not move an element in the
  // container's teardown order.
  if (!noted_) {
    noted_ = true;
    container_->noteBuilt(shared_from_this());
  }
}

void ElementBase::rebuild() {
  // A new generation makes every Ref of earlier builds report not mounted, and makes late fetch
  // results from those builds land nowhere.
  ++generation_;
  building_ = true;
  bool notify = false;
  try {
    notify = performBuild(Ref(weak_from_this(), generation_));
  } catch (...) {
    building_ = false;
    // A failed build leaves built_ false, so the next ensureBuilt tries again.
    built_ = false;
    throw;
  }
  building_ = false;
  built_ = true;
  if (notify) notifyListeners();
}

void ElementBase::invalidate() {
  // A change reaching a build in progress is already seen by that build.
  if (disposed_ || building_) return;
  // The old build's watches, subscriptions and callbacks go first. The new build registers again
  // only what it uses now.
  tearDownBuild();
  built_ = false;
  if (hasListeners()) {
    rebuild();
  } else {
    // Nobody holds on to it: an auto-disposed one may go now.
    scheduleDisposeCheck();
  }
}

void ElementBase::tearDownBuild() {
  // Moved out and cleared before running, so code reaching back into this element during teardown
  // sees empty lists.
  auto callbacks = std::move(disposeCallbacks_);
  disposeCallbacks_.clear();
  for (auto& callback : callbacks) callback();
  auto subscriptions = std::move(ownedSubscriptions_);
  ownedSubscriptions_.clear();
  subscriptions.clear();
  auto dependencies = std::move(dependencies_);
  dependencies_.clear();
  // The dependency may lose its last watcher here, which schedules its own dispose check.
  for (auto& dependency : dependencies) dependency->removeDependent(this);
}

void ElementBase::dispose() {
  if (disposed_) return;
  tearDownBuild();
  disposed_ = true;
  built_ = false;
  // Only listeners flagged alsoOnDispose are called, each once, from the moved-out copy. The rest
  // are dropped uncalled.
  auto listeners = std::move(listeners_);
  listeners_.clear();
  dependents_.clear();
  auto wake = std::move(calledOnDispose_);
  calledOnDispose_.clear();
  for (std::uint64_t id : wake)
    if (auto it = listeners.find(id); it != listeners.end()) it->second();
}

std::uint64_t ElementBase::addListener(std::function<void()> onChange, bool alsoOnDispose) {
  // Ids start at 1 and are never reused, so a stale id cannot remove a later listener.
  const std::uint64_t id = nextListenerId_++;
  listeners_.emplace(id, std::move(onChange));
  if (alsoOnDispose) calledOnDispose_.push_back(id);
  return id;
}

void ElementBase::removeListener(std::uint64_t id) {
  std::erase(calledOnDispose_, id);
  // A check is scheduled only when a listener was really removed and none remain.
  if (listeners_.erase(id) > 0 && !hasListeners()) scheduleDisposeCheck();
}

void ElementBase::watch(ElementBase& dependency) {
  if (&dependency == this) throw std::logic_error("provider depends on itself");
  const bool known = std::any_of(dependencies_.begin(), dependencies_.end(),
                                 [&](const auto& d) { return d.get() == &dependency; });
  if (known) return;
  dependencies_.push_back(dependency.shared_from_this());
  dependency.dependents_.push_back(weak_from_this());
}

void ElementBase::removeDependent(ElementBase* dependent) {
  std::erase_if(dependents_, [&](const auto& d) {
    auto locked = d.lock();
    return !locked || locked.get() == dependent;
  });
  if (!hasListeners()) scheduleDisposeCheck();
}

void ElementBase::addDisposeCallback(std::function<void()> callback) {
  disposeCallbacks_.push_back(std::move(callback));
}

void ElementBase::own(Subscription subscription) { ownedSubscriptions_.push_back(std::move(subscription)); }

void ElementBase::scheduleDisposeCheck() {
  // At most one check is pending at a time. The timer lives in the container's context, so it is
  // dropped with the container.
  if (!provider_->autoDispose() || disposed_ || disposeCheckPending_) return;
  disposeCheckPending_ = true;
  std::weak_ptr<ElementBase> weak = weak_from_this();
  QTimer::singleShot(0, container_->context(), [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->disposeCheckPending_ = false;
    // Re-checked when the timer fires: a listener or watcher added meanwhile keeps the element.
    if (self->disposed_ || self->hasListeners()) return;
    self->container_->forget(*self);
  });
}

void ElementBase::notifyListeners() {
  // Snapshots: listeners and rebuilt dependents may subscribe or leave meanwhile.
  std::vector<std::shared_ptr<ElementBase>> dependents;
  for (const auto& d : dependents_)
    if (auto locked = d.lock()) dependents.push_back(std::move(locked));
  // Dependents first. By the time listeners run, watching providers have rebuilt, or have been
  // marked unbuilt when nobody holds them.
  for (auto& dependent : dependents) dependent->invalidate();

  std::vector<std::uint64_t> ids;
  ids.reserve(listeners_.size());
  for (const auto& [id, _] : listeners_) ids.push_back(id);
  // Keeps this element alive even if a listener drops the last outside reference.
  auto self = shared_from_this();
  for (std::uint64_t id : ids) {
    // A listener may dispose this element. Later listeners then are not called.
    if (disposed_) return;
    auto it = listeners_.find(id);
    if (it == listeners_.end()) continue;
    auto callback = it->second;  // the callback may close its own subscription
    callback();
  }
}

}  // namespace qorvel::state::detail
