#pragma once

#include "base/json/json.h"

#include <QString>

#include <optional>

namespace qorvel {

// The quoted message a chat message answers.
struct MessageReply {
  QString id{};
  std::optional<QString> body{};
  std::optional<QString> authorName{};

  static MessageReply fromJson(const Json& json);
  bool operator==(const MessageReply&) const = default;
};

}  // namespace qorvel
