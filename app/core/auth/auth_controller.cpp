/*
 * Drives the sign-in state through the run. build wires the session's ban callback and queues a
 * restore from the token store; submit signs in or registers; signOut and a ban forget the token;
 * profile edits replace the user. Every coroutine keeps a weak lifetime token and checks it after
 * each await, returning without touching state once the controller is disposed. The token lives in
 * two places, the shared session for requests and the token store across runs, and _forgetToken
 * clears both.
 */
#include "core/auth/auth_controller.h"
#include "base/logging/log_categories.h"
#include "core/auth/auth_hooks.h"

#include "base/async/detached.h"
#include "base/async/within_time.h"
#include "base/errors/errors.h"
#include "core/api/api_providers.h"
#include "core/auth/token_store.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>

namespace qorvel {

const state::NotifierProvider<AuthController> authProvider;
// Each token store read, write or clear is bounded by this wait of 3000 ms.
const state::Provider<std::chrono::milliseconds> tokenStoreWaitProvider([](state::Ref&) {
  return std::chrono::milliseconds(3000);
});
const state::Provider<AuthHooks> authHooksProvider([](state::Ref&) { return AuthHooks{}; });

AuthState AuthController::build() {
  auto session = ref().read(apiSessionProvider);
  std::weak_ptr<void> alive = lifetime();
  // The callback can fire from any request after the controller is gone, so it checks the lifetime
  // token before using this.
  session->onBanned = [this, alive](const QString& message) {
    if (alive.expired()) return;
    detached(_handleBanned(message), "ban sign-out");
  };
  // Disposal unhooks the callback, so later bans reach no controller.
  ref().onDispose([session] { session->onBanned = nullptr; });
  // Queued to the event loop, so restore starts only after build has returned the loading state.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [this, alive] {
        if (!alive.expired()) detached(_restore(), "sign-in restore");
      },
      Qt::QueuedConnection);
  return AuthState{};
}

QCoro::Task<void> AuthController::_restore() {
  std::weak_ptr<void> alive = lifetime();
  auto store = ref().read(tokenStoreProvider);
  auto session = ref().read(apiSessionProvider);
  auto api = ref().read(apiClientProvider);
  std::optional<QString> token;
  try {
    token = co_await withinTime(store->read(), ref().read(tokenStoreWaitProvider));
  } catch (const std::exception& e) {
    // An unreadable store counts as no stored token.
    qCWarning(lcAuth).noquote() << "token store read failed:" << e.what();
  }
  if (alive.expired()) co_return;
  if (!token || token->isEmpty()) {
    setState(AuthState::signedOut());
    co_return;
  }
  // The token goes into the session before me(), since the client reads it from there for that
  // request.
  session->token = token;
  std::optional<AppUser> user;
  try {
    user = co_await api->me();
  } catch (...) {
    // Refused token, server error or no network alike: ask for sign-in.
  }
  if (alive.expired()) co_return;
  if (user) {
    setState(AuthState::signedInAs(std::move(*user)));
    co_return;
  }
  // Any failure of me() drops the stored token, so the next start asks for sign-in rather than
  // trying it again.
  co_await _forgetToken();
  if (alive.expired()) co_return;
  setState(AuthState::signedOut());
}

QCoro::Task<bool> AuthController::submit(QString nickname, QString password, bool registering) {
  std::weak_ptr<void> alive = lifetime();
  // copyWith without an error also clears the previous failure.
  setState(state().copyWith({.busy = true}));
  auto store = ref().read(tokenStoreProvider);
  auto session = ref().read(apiSessionProvider);
  auto api = ref().read(apiClientProvider);
  bool tokenSet = false;
  std::exception_ptr failure;
  try {
    // The nickname is sent trimmed, the password as typed.
    AuthResult result = co_await api->authenticate(nickname.trimmed(), password, registering);
    if (alive.expired()) co_return false;
    try {
      co_await withinTime(store->write(result.token), ref().read(tokenStoreWaitProvider));
    } catch (const std::exception& e) {
      // The session still works; the token lives in memory for this run only.
      qCWarning(lcAuth).noquote() << "token store write failed:" << e.what();
    }
    if (alive.expired()) co_return false;
    session->token = result.token;
    // From here on, a failure such as a throwing afterSignIn hook must undo the token.
    tokenSet = true;
    if (const auto hooks = ref().read(authHooksProvider); hooks.afterSignIn)
      co_await hooks.afterSignIn();
    if (alive.expired()) co_return false;
    setState(AuthState::signedInAs(std::move(result.user)));
    co_return true;
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive.expired()) co_return false;
  // A half-finished sign-in leaves no token behind.
  if (tokenSet) co_await _forgetToken();
  if (alive.expired()) co_return false;
  setState(AuthState::signedOut(failureText(failure)));
  co_return false;
}

QCoro::Task<void> AuthController::signOut() {
  std::weak_ptr<void> alive = lifetime();
  auto api = ref().read(apiClientProvider);
  try {
    co_await api->logout();
  } catch (...) {
    // Signing out locally never depends on the server.
  }
  if (alive.expired()) co_return;
  co_await _forgetToken();
  if (alive.expired()) co_return;
  setState(AuthState::signedOutByUserRequest());
}

QCoro::Task<bool> AuthController::updateNickname(QString nickname) {
  setState(state().copyWith({.busy = true}));
  // _updateUser sets the returned user, or on failure the error text with busy off.
  co_return co_await _updateUser(ref().read(apiClientProvider)->updateProfile(std::move(nickname)));
}

QCoro::Task<bool> AuthController::uploadAvatar(PreparedImage image) {
  setState(state().copyWith({.busy = true}));
  co_return co_await _updateUser(ref().read(apiClientProvider)->uploadAvatar(std::move(image)));
}

QCoro::Task<bool> AuthController::_updateUser(QCoro::Task<AppUser> request) {
  std::weak_ptr<void> alive = lifetime();
  try {
    AppUser user = co_await std::move(request);
    if (alive.expired()) co_return false;
    setState(AuthState::signedInAs(std::move(user)));
    co_return true;
  } catch (...) {
    const QString text = failureText(std::current_exception());
    if (alive.expired()) co_return false;
    // Status and user stay as they were; only busy ends and the error shows.
    setState(state().copyWith({.busy = false, .error = text}));
    co_return false;
  }
}

QCoro::Task<void> AuthController::_handleBanned(QString message) {
  std::weak_ptr<void> alive = lifetime();
  try {
    // Runs before the token is cleared, while requests still carry it.
    if (const auto hooks = ref().read(authHooksProvider); hooks.beforeBanSignOut)
      co_await hooks.beforeBanSignOut(ref().container());
  } catch (...) {
    // A room that cannot be left does not stop the sign-out.
  }
  if (alive.expired()) co_return;
  co_await _forgetToken();
  if (alive.expired()) co_return;
  setState(AuthState::signedOut(message));
}

QCoro::Task<void> AuthController::_forgetToken() {
  auto store = ref().read(tokenStoreProvider);
  // The session is cleared before the store is awaited, so requests from now on carry no token
  // even while the store is slow.
  ref().read(apiSessionProvider)->token = std::nullopt;
  try {
    co_await withinTime(store->clear(), ref().read(tokenStoreWaitProvider));
  } catch (const std::exception& e) {
    qCWarning(lcAuth).noquote() << "token store clear failed:" << e.what();
  }
}

}  // namespace qorvel
