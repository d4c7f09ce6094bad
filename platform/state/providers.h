#pragma once

#include "platform/state/async_value.h"
#include "platform/state/container.h"
#include "platform/state/element.h"
#include "platform/state/ref.h"

#include <QCoroTask>

#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace qorvel::state {

// ---- Plain providers -------------------------------------------------------

template <typename T>
class Provider;

namespace detail {

template <typename T>
class ProviderElement final : public ElementBase {
 public:
  using Builder = std::function<T(Ref&)>;
  ProviderElement(Container& container, const ProviderBase& provider, Builder builder)
      : ElementBase(container, provider), builder_(std::move(builder)) {}

  T current() {
    ensureBuilt();
    return *value_;
  }

 protected:
  bool performBuild(Ref ref) override {
    std::optional<T> next(builder_(ref));
    const bool hadValue = value_.has_value();
    bool changed = true;
    if constexpr (std::equality_comparable<T>) {
      changed = !hadValue || !(*value_ == *next);
    }
    value_ = std::move(next);
    return hadValue && changed;
  }

 private:
  Builder builder_;
  std::optional<T> value_;
};

}  // namespace detail

// A value made once by its body and kept (services, configuration). It is
// rebuilt when something it watches changes. T must be copyable: services are
// held as std::shared_ptr.
template <typename T>
class Provider : public detail::ProviderBase {
 public:
  using Value = T;
  using Element = detail::ProviderElement<T>;
  using Builder = typename Element::Builder;

  explicit Provider(Builder builder, AutoDispose autoDispose = AutoDispose::no)
      : ProviderBase(autoDispose), builder_(std::move(builder)) {}

  std::shared_ptr<detail::ElementBase> createElement(Container& container) const override {
    return std::make_shared<Element>(container, *this, builder_);
  }
  Override overrideWith(Builder builder) const {
    return {this, [this, builder](Container& c) { return std::make_shared<Element>(c, *this, builder); }};
  }
  Override overrideWithValue(T value) const {
    return overrideWith([value](Ref&) { return value; });
  }

 private:
  Builder builder_;
};

// ---- Notifier providers ----------------------------------------------------

template <typename S>
class Notifier;

namespace detail {

template <typename N>
class NotifierElement;

template <typename S>
class NotifierHost {
 public:
  virtual ~NotifierHost() = default;
  virtual const S& hostedState() const = 0;
  virtual void setHostedState(S state) = 0;
};

}  // namespace detail

// The owner of one piece of state and of its operations. `build()` gives the
// first state (and runs again when something it watches changes).
template <typename S>
class Notifier {
 public:
  using State = S;
  virtual ~Notifier() = default;
  virtual S build() = 0;

  const S& state() const { return host_->hostedState(); }
  void setState(S next) { host_->setHostedState(std::move(next)); }
  Ref& ref() { return ref_; }
  // Expires when the notifier goes away; coroutines check it after awaits.
  std::weak_ptr<void> lifetime() const { return lifetime_; }

 private:
  template <typename N>
  friend class detail::NotifierElement;
  detail::NotifierHost<S>* host_ = nullptr;
  Ref ref_;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

namespace detail {

template <typename N>
class NotifierElement final : public ElementBase, public NotifierHost<typename N::State> {
 public:
  using S = typename N::State;
  using Factory = std::function<std::unique_ptr<N>()>;
  NotifierElement(Container& container, const ProviderBase& provider, Factory factory)
      : ElementBase(container, provider), factory_(std::move(factory)) {}

  S current() {
    ensureBuilt();
    return *state_;
  }
  N& notifier() {
    ensureBuilt();
    return *notifier_;
  }

  const S& hostedState() const override {
    if (!state_) throw std::logic_error("notifier state read before build finished");
    return *state_;
  }
  void setHostedState(S next) override {
    if (!mounted()) return;
    state_ = std::move(next);
    if (!isBuilding()) notifyListeners();
  }

 protected:
  bool performBuild(Ref ref) override {
    if (!notifier_) {
      notifier_ = factory_();
      notifier_->host_ = this;
    }
    notifier_->ref_ = ref;
    const bool rebuilt = state_.has_value();
    S first = notifier_->build();
    state_ = std::move(first);
    return rebuilt;
  }

 private:
  Factory factory_;
  std::unique_ptr<N> notifier_;
  std::optional<S> state_;
};

}  // namespace detail

// Holds one notifier of type N (N : Notifier<S>) for the container's life.
template <typename N>
class NotifierProvider : public detail::ProviderBase {
 public:
  using Value = typename N::State;
  using Element = detail::NotifierElement<N>;
  using Factory = typename Element::Factory;

  explicit NotifierProvider(AutoDispose autoDispose = AutoDispose::no)
      : NotifierProvider([] { return std::make_unique<N>(); }, autoDispose) {}
  explicit NotifierProvider(Factory factory, AutoDispose autoDispose = AutoDispose::no)
      : ProviderBase(autoDispose), factory_(std::move(factory)) {}

  std::shared_ptr<detail::ElementBase> createElement(Container& container) const override {
    return std::make_shared<Element>(container, *this, factory_);
  }
  // Tests put a subclass or a differently built notifier in its place.
  Override overrideWith(Factory factory) const {
    return {this, [this, factory](Container& c) { return std::make_shared<Element>(c, *this, factory); }};
  }

 private:
  Factory factory_;
};

// ---- Asynchronous providers ------------------------------------------------

namespace detail {

template <typename T>
class FutureElement final : public ElementBase {
 public:
  using Builder = std::function<QCoro::Task<T>(Ref)>;
  FutureElement(Container& container, const ProviderBase& provider, Builder builder)
      : ElementBase(container, provider), builder_(std::make_shared<const Builder>(std::move(builder))) {}

  AsyncValue<T> current() {
    ensureBuilt();
    return value_;
  }

 protected:
  bool performBuild(Ref ref) override {
    const bool rebuilt = started_;
    started_ = true;
    value_ = value_.toLoading();
    const std::uint64_t generation = this->generation();
    std::weak_ptr<ElementBase> self = weak_from_this();
    try {
      run(builder_, (*builder_)(ref), std::move(self), generation);
    } catch (...) {
      value_ = value_.toError(std::current_exception());
    }
    return rebuilt;
  }

 private:
  // Awaits the fetch; its result lands only while this build is current. The
  // body's closure is kept until the fetch ends, as the coroutine refers to it.
  static QCoro::Task<void> run(std::shared_ptr<const Builder> body, QCoro::Task<T> fetch,
                               std::weak_ptr<ElementBase> self, std::uint64_t generation) {
    std::optional<T> result;
    std::exception_ptr error;
    try {
      result.emplace(co_await std::move(fetch));
    } catch (...) {
      error = std::current_exception();
    }
    auto element = std::static_pointer_cast<FutureElement>(self.lock());
    if (!element || !element->mounted() || element->generation() != generation) co_return;
    element->value_ = result ? AsyncValue<T>::data(std::move(*result)) : element->value_.toError(error);
    if (!element->isBuilding()) element->notifyListeners();
  }

  std::shared_ptr<const Builder> builder_;
  AsyncValue<T> value_ = AsyncValue<T>::loading();
  bool started_ = false;
};

}  // namespace detail

// A value fetched by a coroutine. Auto-disposed by default: dropped once
// nothing listens or watches, fetched again when wanted again. A refresh keeps
// the previous data; a failed fetch becomes an error.
template <typename T>
class FutureProvider : public detail::ProviderBase {
 public:
  using Value = AsyncValue<T>;
  using Element = detail::FutureElement<T>;
  using Builder = typename Element::Builder;

  explicit FutureProvider(Builder builder, AutoDispose autoDispose = AutoDispose::yes)
      : ProviderBase(autoDispose), builder_(std::move(builder)) {}

  std::shared_ptr<detail::ElementBase> createElement(Container& container) const override {
    return std::make_shared<Element>(container, *this, builder_);
  }
  Override overrideWith(Builder builder) const {
    return {this, [this, builder](Container& c) { return std::make_shared<Element>(c, *this, builder); }};
  }
  Override overrideWithValue(T value) const {
    // A copy each time: GCC moves a returned capture out of the closure.
    return overrideWith([value](Ref) -> QCoro::Task<T> {
      T copy = value;
      co_return copy;
    });
  }

 private:
  Builder builder_;
};

}  // namespace qorvel::state
