#pragma once

#include "core/models/community_invite.h"

#include <QCoroTask>
#include <QString>

class QWidget;

namespace qorvel {

// The invite of a community: its code large and selectable, its link selectable, and two
// buttons that copy one of them to the clipboard and close the dialog (no notice).
// Completes when the dialog closes.
QCoro::Task<void> showInviteDialog(QWidget* context, QString communityName, CommunityInvite invite);

}  // namespace qorvel
