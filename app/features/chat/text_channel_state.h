#pragma once

#include "core/models/channel.h"
#include "core/models/chat_message.h"
#include "core/models/message_reply.h"
#include "features/chat/message_store.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace qorvel {

// What the text channel screen shows of the open channel.
struct TextChannelState {
  std::shared_ptr<const Channel> channel{};  // shared: states are copied on every change
  MessageList messages{};                 // oldest first
  QList<ChatMessage> pinnedMessages{};    // server order; a new pin goes first
  bool loading = false;
  bool sending = false;
  bool loadingOlder = false;
  std::optional<QString> nextCursor{};
  std::optional<QString> error{};
  std::optional<QString> replyToId{};
  std::optional<MessageReply> replyPreview{};

  // `channel` is always carried over: only opening a channel sets it.
  struct Changes {
    std::optional<MessageList> messages{};
    std::optional<QList<ChatMessage>> pinnedMessages{};
    std::optional<bool> loading{};
    std::optional<bool> sending{};
    std::optional<bool> loadingOlder{};
    std::optional<QString> nextCursor{};
    std::optional<QString> error{};
    std::optional<QString> replyToId{};
    std::optional<MessageReply> replyPreview{};
    bool clearNextCursor = false;
    bool clearError = false;
    bool clearReply = false;  // both replyToId and replyPreview
  };

  TextChannelState copyWith(const Changes& c) const {
    TextChannelState next = *this;
    if (c.messages) next.messages = *c.messages;
    if (c.pinnedMessages) next.pinnedMessages = *c.pinnedMessages;
    if (c.loading) next.loading = *c.loading;
    if (c.sending) next.sending = *c.sending;
    if (c.loadingOlder) next.loadingOlder = *c.loadingOlder;
    if (c.nextCursor) next.nextCursor = c.nextCursor;
    if (c.error) next.error = c.error;
    if (c.replyToId) next.replyToId = c.replyToId;
    if (c.replyPreview) next.replyPreview = c.replyPreview;
    if (c.clearNextCursor) next.nextCursor.reset();
    if (c.clearError) next.error.reset();
    if (c.clearReply) {
      next.replyToId.reset();
      next.replyPreview.reset();
    }
    return next;
  }
};

}  // namespace qorvel
