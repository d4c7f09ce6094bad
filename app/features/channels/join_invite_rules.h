#pragma once

#include "core/models/invite_preview.h"

#include <QString>

namespace qorvel {

// What pressing the invite page's main button does.
enum class InviteAction { signIn, enterCommunity, join, none };

// The main button as the sign-in state and the invite decide it.
struct InviteMainButton {
  QString label;
  bool enabled = false;
  InviteAction action = InviteAction::none;
};

InviteMainButton inviteMainButton(bool signedIn, const InvitePreview& preview);

// The sign-in page's address that comes back to this invite afterwards.
QString inviteSignInLocation(const QString& inviteCode);

}  // namespace qorvel
