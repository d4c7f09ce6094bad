#pragma once

#include "core/auth/token_store.h"

#include <QCoroSignal>
#include <QObject>

#include <optional>

namespace qorvel::test {

// A token store in memory, with switches that make each operation fail.
class MemoryTokenStore : public TokenStore {
 public:
  std::optional<QString> token;
  bool failRead = false;
  bool failWrite = false;
  bool failClear = false;
  // Never answers, as a keyring waiting for the user to unlock it, until released.
  bool hang = false;
  int hanging = 0;  // operations waiting now
  int writes = 0;
  int clears = 0;

  QCoro::Task<std::optional<QString>> read() override {
    if (hang) co_await waitForRelease();
    if (failRead) throw TokenStoreError("locked");
    co_return token;
  }
  QCoro::Task<void> write(QString value) override {
    ++writes;
    if (hang) co_await waitForRelease();
    if (failWrite) throw TokenStoreError("locked");
    token = value;
    co_return;
  }
  QCoro::Task<void> clear() override {
    ++clears;
    if (failClear) throw TokenStoreError("locked");
    token.reset();
    co_return;
  }

  // Lets the hanging operations end (on the event loop).
  void release() {
    hang = false;
    never_.setObjectName(never_.objectName() + QLatin1Char('.'));
  }

 private:
  QCoro::Task<void> waitForRelease() {
    ++hanging;
    co_await qCoro(&never_, &QObject::objectNameChanged);
    --hanging;
  }

  QObject never_;
};

}  // namespace qorvel::test
