#pragma once

#include "core/models/chat_message.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace qorvel {

// What the signed-in user may do with one message, worked out when its actions open.
struct MessageRights {
  bool mine = false;       // signed in, and the message's author is that user
  bool moderator = false;  // owner or admin of the channel's community
  bool copyable = false;   // a body that is not blank, or an image

  static MessageRights of(const ChatMessage& message, const std::optional<QString>& userId,
                          const QString& communityRole);
};

// The quick reactions under the actions, in their order.
const QStringList& quickReactions();

// The actions sheet's entries, top to bottom, as the codes they answer with.
QStringList messageActionCodes(const MessageRights& rights, const ChatMessage& message);

// What a quick reaction does: true to take the user's own reaction back, false to add it.
// Only the first reaction with that emoji counts.
bool quickReactionRemoves(const ChatMessage& message, const QString& emoji);

// What "复制" puts on the clipboard: the body as it is when it is not blank, else the
// image address, else nothing.
QString copiedText(const ChatMessage& message);

}  // namespace qorvel
