#pragma once

#include "core/models/app_user.h"

#include <QString>

#include <optional>

namespace qorvel {

enum class AuthStatus { loading, signedIn, signedOut };

// Where sign-in stands. Initially loading, no user, not busy, no error.
struct AuthState {
  AuthStatus status = AuthStatus::loading;
  std::optional<AppUser> user{};  // only while signed in
  bool busy = false;              // a sign-in, registration, nickname or avatar request runs
  std::optional<QString> error{};  // the user-facing text of the last failure
  // Signed out by the user's own sign-out, not bounced: the next sign-in does not return to
  // the page it happened on.
  bool signedOutByUser = false;

  struct Changes {
    std::optional<bool> busy{};
    std::optional<QString> error{};
  };
  // Keeps status and user, sets busy, and sets the error to the given one: an
  // absent error clears it, so starting a request clears the previous failure.
  AuthState copyWith(const Changes& changes) const {
    AuthState next = *this;
    if (changes.busy) next.busy = *changes.busy;
    next.error = changes.error;
    return next;
  }

  static AuthState signedInAs(AppUser user) { return {AuthStatus::signedIn, std::move(user), false, std::nullopt}; }
  static AuthState signedOut(std::optional<QString> error = std::nullopt) {
    return {AuthStatus::signedOut, std::nullopt, false, std::move(error)};
  }
  static AuthState signedOutByUserRequest() {
    AuthState state = signedOut();
    state.signedOutByUser = true;
    return state;
  }
};

}  // namespace qorvel
