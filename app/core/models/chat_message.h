#pragma once

#include "base/json/json.h"
#include "core/models/message_reaction.h"
#include "core/models/message_reply.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace qorvel {

// A chat message; pending and failed mark a local send in flight or one that failed.
struct ChatMessage {
  QString id{};
  QString channelId{};
  QString authorName = QStringLiteral("用户");
  std::optional<QString> authorAvatarUrl{};
  std::optional<QString> authorId{};
  QString body{};
  QDateTime createdAt{};
  bool pending = false;
  bool failed = false;
  std::optional<QString> clientId{};
  std::optional<QString> imageUrl{};
  std::optional<QString> imageMime{};
  std::optional<int> imageWidth{};
  std::optional<int> imageHeight{};
  std::optional<MessageReply> replyTo{};
  QList<MessageReaction> reactions{};
  std::optional<QDateTime> editedAt{};
  std::optional<QDateTime> pinnedAt{};

  struct Changes {
    std::optional<bool> pending{};
    std::optional<bool> failed{};
    std::optional<QString> clientId{};
  };

  // Throws json::JsonFormatError when an optional text field holds a non-text value.
  static ChatMessage fromJson(const Json& json);
  ChatMessage copyWith(const Changes& changes) const;
};

}  // namespace qorvel
