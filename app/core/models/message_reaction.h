#pragma once

#include "base/json/json.h"

#include <QList>
#include <QString>

namespace qorvel {

// One emoji on a message, how many reacted with it, and whether the signed-in user did.
struct MessageReaction {
  QString emoji{};
  qint64 count = 0;
  bool me = false;

  static MessageReaction fromJson(const Json& json);
  bool operator==(const MessageReaction&) const = default;
};

// A realtime record goes to everyone alike, so its "me" says nothing about this user: each of
// `incoming`'s reactions takes the flag `local` holds for its emoji (false when it holds none).
void keepOwnReactionFlags(QList<MessageReaction>& incoming, const QList<MessageReaction>& local);

}  // namespace qorvel
