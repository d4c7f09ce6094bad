#pragma once

#include "core/auth/auth_state.h"
#include "core/models/prepared_image.h"
#include "platform/state/state.h"

#include <QCoroTask>

namespace qorvel {

// Owns the one sign-in state of the run: restores it at start, signs in and
// out, changes nickname and avatar, and signs out on a ban. Its operations
// never throw: failures end in the state's error and a false result.
class AuthController : public state::Notifier<AuthState> {
 public:
  AuthState build() override;

  QCoro::Task<bool> submit(QString nickname, QString password, bool registering);
  QCoro::Task<void> signOut();
  QCoro::Task<bool> updateNickname(QString nickname);
  QCoro::Task<bool> uploadAvatar(PreparedImage image);

 private:
  // Ends loading in every case (runs once, right after build).
  QCoro::Task<void> _restore();
  QCoro::Task<void> _handleBanned(QString message);
  QCoro::Task<bool> _updateUser(QCoro::Task<AppUser> request);
  // Forgets the token everywhere; a failing store is logged, not fatal.
  QCoro::Task<void> _forgetToken();
};

// Kept for the whole run.
extern const state::NotifierProvider<AuthController> authProvider;

}  // namespace qorvel
