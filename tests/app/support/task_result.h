#pragma once

#include <QCoroTask>

#include <optional>
#include <utility>

namespace qorvel::test {

// Runs `task` to completion in the background and stores its value, so a test
// can drive the UI and then wait for the outcome.
template <typename T>
void storeResult(QCoro::Task<T> task, std::optional<T>* out) {
  [](QCoro::Task<T> t, std::optional<T>* o) -> QCoro::Task<void> { *o = co_await std::move(t); }(
                                                std::move(task), out);
}

}  // namespace qorvel::test
