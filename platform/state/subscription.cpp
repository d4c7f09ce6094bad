#include "platform/state/subscription.h"

#include "platform/state/element.h"

#include <utility>

namespace qorvel::state {

Subscription::Subscription(std::weak_ptr<detail::ElementBase> element, std::uint64_t id)
    : element_(std::move(element)), id_(id) {}

Subscription::Subscription(Subscription&& other) noexcept
    : element_(std::move(other.element_)), id_(std::exchange(other.id_, 0)) {}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    close();
    element_ = std::move(other.element_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

Subscription::~Subscription() { close(); }

void Subscription::close() {
  if (auto element = element_.lock(); element && id_ != 0) element->removeListener(id_);
  element_.reset();
  id_ = 0;
}

bool Subscription::active() const { return id_ != 0 && !element_.expired(); }

}  // namespace qorvel::state
