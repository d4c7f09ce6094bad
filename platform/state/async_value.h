#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace qorvel::state {

// The value of an asynchronous provider: loading, data or error. A refresh or
// a failure keeps the last data, so screens show loading only when there has
// never been anything to show.
template <typename T>
class AsyncValue {
 public:
  static AsyncValue loading() { return AsyncValue(std::nullopt, nullptr, true); }
  static AsyncValue data(T value) { return AsyncValue(std::move(value), nullptr, false); }
  static AsyncValue fromError(std::exception_ptr error) { return AsyncValue(std::nullopt, std::move(error), false); }

  bool isLoading() const { return loading_; }
  bool hasValue() const { return value_.has_value(); }
  bool hasError() const { return error_ != nullptr; }
  // Loading again while an earlier value or error is still shown.
  bool isRefreshing() const { return loading_ && (hasValue() || hasError()); }

  // The latest data; throws when there has been none.
  const T& value() const {
    if (!value_) throw std::logic_error("AsyncValue holds no data");
    return *value_;
  }
  const T* valueOrNull() const { return value_ ? &*value_ : nullptr; }
  T valueOr(T fallback) const { return value_ ? *value_ : std::move(fallback); }
  std::exception_ptr error() const { return error_; }

  // A refresh started: keeps the value and the error until the new result.
  AsyncValue toLoading() const { return AsyncValue(value_, error_, true); }
  // A fetch failed: the error, keeping the earlier data.
  AsyncValue toError(std::exception_ptr error) const { return AsyncValue(value_, std::move(error), false); }

  // Loading only without anything earlier; an error wins over earlier data.
  template <typename OnData, typename OnError, typename OnLoading>
  auto when(OnData&& onData, OnError&& onError, OnLoading&& onLoading) const {
    if (error_) return onError(error_);
    if (value_) return onData(*value_);
    return onLoading();
  }

 private:
  AsyncValue(std::optional<T> value, std::exception_ptr error, bool loading)
      : value_(std::move(value)), error_(std::move(error)), loading_(loading) {}

  std::optional<T> value_;
  std::exception_ptr error_;
  bool loading_ = true;
};

}  // namespace qorvel::state
