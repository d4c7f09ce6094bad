#pragma once

#include "core/models/chat_message.h"

#include <QList>
#include <QString>

#include <optional>

namespace qorvel {

// One page of a channel's messages, oldest first, and the cursor of the next older page.
struct MessagePage {
  QList<ChatMessage> messages{};
  std::optional<QString> nextCursor{};
};

}  // namespace qorvel
