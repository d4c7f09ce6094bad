#pragma once

#include "core/auth/token_store.h"

#include <optional>

namespace qorvel::test {

// A token store in memory, with switches that make each operation fail.
class MemoryTokenStore : public TokenStore {
 public:
  std::optional<QString> token;
  bool failRead = false;
  bool failWrite = false;
  bool failClear = false;
  int writes = 0;
  int clears = 0;

  QCoro::Task<std::optional<QString>> read() override {
    if (failRead) throw TokenStoreError("locked");
    co_return token;
  }
  QCoro::Task<void> write(QString value) override {
    ++writes;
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
};

}  // namespace qorvel::test
