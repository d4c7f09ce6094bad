/*
 * Maps each provider's address to its live element in this container, creating the element on
 * first use from an override when one is registered, else from the provider itself. Destruction
 * disposes the built elements newest first, then the rest. forget() removes one element and
 * disposes it.
 */
#include "platform/state/container.h"

#include <algorithm>

namespace qorvel::state {

Container::Container(std::vector<Override> overrides) {
  // A later override for the same provider replaces an earlier one.
  for (auto& override : overrides) overrides_[override.provider] = std::move(override);
}

Container::~Container() {
  // Set before anything is disposed, so a dispose callback that reaches element() for a new
  // provider throws instead of creating an element.
  tearingDown_ = true;
  for (auto it = order_.rbegin(); it != order_.rend(); ++it)
    if (auto element = it->lock()) element->dispose();
  // Catches elements never fully built, which are not in order_. Those already disposed return at
  // once.
  for (auto& [_, element] : elements_) element->dispose();
  elements_.clear();
}

std::shared_ptr<detail::ElementBase> Container::element(const detail::ProviderBase& provider) {
  if (auto it = elements_.find(&provider); it != elements_.end()) return it->second;
  if (tearingDown_) throw std::logic_error("provider used while its container goes away");
  auto override = overrides_.find(&provider);
  auto element = override != overrides_.end() ? override->second.create(*this) : provider.createElement(*this);
  elements_.emplace(&provider, element);
  // Made by a plain read: it goes again unless someone starts listening.
  element->scheduleDisposeCheck();
  return element;
}

void Container::invalidate(const detail::ProviderBase& provider) {
  if (auto it = elements_.find(&provider); it != elements_.end()) it->second->invalidate();
}

bool Container::exists(const detail::ProviderBase& provider) const { return elements_.contains(&provider); }

void Container::forget(const detail::ElementBase& element) {
  auto it = elements_.find(&element.provider());
  // The slot is empty or already holds a newer element for the same provider, so this one is not
  // removed.
  if (it == elements_.end() || it->second.get() != &element) return;
  // Holds the element alive past the erase, so dispose() runs on a live object.
  auto keep = it->second;
  elements_.erase(it);
  std::erase_if(order_, [&](const auto& weak) {
    auto locked = weak.lock();
    // Expired entries are pruned in the same pass.
    return !locked || locked.get() == &element;
  });
  keep->dispose();
}

void Container::noteBuilt(const std::shared_ptr<detail::ElementBase>& element) { order_.push_back(element); }

}  // namespace qorvel::state
