#pragma once

#include "platform/state/state.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace qorvel {

// The protected store failed (locked, missing, refused).
class TokenStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Keeps the access token between runs. Failures throw TokenStoreError.
class TokenStore {
 public:
  virtual ~TokenStore() = default;
  // The stored token, or nothing when none is stored.
  virtual QCoro::Task<std::optional<QString>> read() = 0;
  virtual QCoro::Task<void> write(QString token) = 0;
  virtual QCoro::Task<void> clear() = 0;
};

// The one store of the run: the platform's protected store.
extern const state::Provider<std::shared_ptr<TokenStore>> tokenStoreProvider;

// How long sign-in waits for the store: a desktop may ask the user to create or
// unlock a keyring and never answer. Past it the token lives in memory for this run.
extern const state::Provider<std::chrono::milliseconds> tokenStoreWaitProvider;

}  // namespace qorvel
