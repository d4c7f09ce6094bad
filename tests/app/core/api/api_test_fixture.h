#pragma once

#include "base/errors/errors.h"
#include "core/api/api_client.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_http_server.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <optional>

namespace qorvel::test {

// A client against a fresh fake server at "<origin>/api/v1", with a token and a
// ban callback the test controls.
class ApiTest : public ::testing::Test {
 protected:
  std::optional<QString> token = QStringLiteral("secret-token");
  QStringList bans;
  std::function<void(const QString&)> onBan;  // runs inside the ban callback when set
  FakeHttpServer server;
  ApiClient api{[this] { return token; },
                [this](const QString& message) {
                  bans << message;
                  if (onBan) onBan(message);
                },
                server.origin() + QStringLiteral("/api/v1")};

  // Runs the task on the event loop to its end and returns its result.
  template <typename T>
  T run(QCoro::Task<T> task) {
    return qorvel::testing::awaitTask(std::move(task));
  }

  // Runs the task and returns the failure it ends with (none when it succeeded).
  template <typename T>
  std::exception_ptr failureOf(QCoro::Task<T> task) {
    try {
      qorvel::testing::awaitTask(std::move(task));
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  }

  // The ApiException text of a failure, also inside a transport failure.
  static QString messageOf(const std::exception_ptr& failure) {
    return failure ? failureText(failure) : QStringLiteral("<no failure>");
  }
};

inline std::optional<TransportFailure> asTransportFailure(const std::exception_ptr& failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const TransportFailure& e) {
    return e;
  } catch (...) {
  }
  return std::nullopt;
}

inline bool isPlainApiException(const std::exception_ptr& failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const ApiException&) {
    return true;
  } catch (...) {
  }
  return false;
}

}  // namespace qorvel::test
