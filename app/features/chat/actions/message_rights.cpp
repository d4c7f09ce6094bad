/*
 * Works out what the signed-in user may do with a message and turns that into the action codes the
 * sheet shows, plus the helpers that decide a quick reaction's direction and what copy puts on the
 * clipboard.
 */
#include "features/chat/actions/message_rights.h"

namespace qorvel {

MessageRights MessageRights::of(const ChatMessage& message, const std::optional<QString>& userId,
                                const QString& communityRole) {
  MessageRights rights;
  // Both ids must be present: signed out, or a message without an author, is never mine.
  rights.mine = userId && message.authorId && *message.authorId == *userId;
  // Exact text comparison; any other role, including an empty one, is not a moderator.
  rights.moderator = communityRole == QLatin1String("owner") || communityRole == QLatin1String("admin");
  rights.copyable = !message.body.trimmed().isEmpty() || message.imageUrl.has_value();
  return rights;
}

const QStringList& quickReactions() {
  static const QStringList reactions{QStringLiteral("👍"), QStringLiteral("❤️"), QStringLiteral("😂")};
  return reactions;
}

QStringList messageActionCodes(const MessageRights& rights, const ChatMessage& message) {
  QStringList codes;
  if (rights.copyable) codes << QStringLiteral("copy");
  codes << QStringLiteral("reply");
  // Checks the raw body, not a trimmed one: an image-only message of one's own has no edit row,
  // but a body of spaces does.
  if (rights.mine && !message.body.isEmpty()) codes << QStringLiteral("edit");
  if (rights.mine || rights.moderator) codes << QStringLiteral("delete");
  if (rights.moderator) codes << (message.pinnedAt ? QStringLiteral("unpin") : QStringLiteral("pin"));
  // A signed-out user gets report on every message, since mine is then false.
  if (!rights.mine) codes << QStringLiteral("report");
  return codes;
}

bool quickReactionRemoves(const ChatMessage& message, const QString& emoji) {
  for (const MessageReaction& reaction : message.reactions) {
    // Returns at the first match, so later reactions with the same emoji are never looked at.
    if (reaction.emoji == emoji) return reaction.me;
  }
  return false;
}

QString copiedText(const ChatMessage& message) {
  if (!message.body.trimmed().isEmpty()) return message.body;
  return message.imageUrl.value_or(QString());
}

}  // namespace qorvel
