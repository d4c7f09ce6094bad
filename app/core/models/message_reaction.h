#pragma once

#include "base/json/json.h"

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

}  // namespace qorvel
