#pragma once

#include "core/models/channel.h"
#include "features/room/room_calls.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace qorvel {

// What the password form says about the typed password, or nothing when it may be sent.
// Texts are compared as typed: never trimmed.
std::optional<QString> channelPasswordProblem(const QString& password, const QString& repeated);

// The dialog through which an owner or admin sets, changes or removes the password of the
// room's voice channel. Returns once the change, if any, has been made; a refusal shows in
// the room page's banner through the room's error.
QCoro::Task<void> manageChannelPassword(QWidget* page, RoomCalls calls, Channel channel);

}  // namespace qorvel
