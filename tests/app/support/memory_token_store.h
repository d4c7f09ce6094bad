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
  // Never answers, as a keyring waiting for the user to unlock it.
  bool hang = false;
  int writes = 0;
  int clears = 0;

  QCoro::Task<std::optional<QString>> read() override {
    if (hang) co_await qCoro(&never_, &QObject::objectNameChanged);
    if (failRead) throw TokenStoreError("locked");
    co_return token;
  }
  QCoro::Task<void> write(QString value) override {
    ++writes;
    if (hang) co_await qCoro(&never_, &QObject::objectNameChanged);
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

 private:
  QObject never_;
};

}  // namespace qorvel::test
