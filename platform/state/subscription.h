#pragma once

#include <cstdint>
#include <memory>

namespace qorvel::state {

namespace detail {
class ElementBase;
}

// A listener on one provider; closing it (or destroying it) removes the
// listener. While open it keeps an auto-disposed provider alive.
class Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<detail::ElementBase> element, std::uint64_t id);
  Subscription(Subscription&& other) noexcept;
  Subscription& operator=(Subscription&& other) noexcept;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription();

  void close();
  bool active() const;

 private:
  std::weak_ptr<detail::ElementBase> element_;
  std::uint64_t id_ = 0;
};

}  // namespace qorvel::state
