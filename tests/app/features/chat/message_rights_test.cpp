/*
 * Tests which action codes a viewer gets for a message, how a quick reaction chooses between
 * adding and removing, and what copying a message yields. A table of cases drives
 * MessageRights::of and then messageActionCodes. Each row fixes one mix of author, viewer, role,
 * pin state and body, and lists the codes expected in order.
 */
#include "features/chat/actions/message_rights.h"

#include <gtest/gtest.h>

namespace qorvel {
namespace {

// Every message gets id m1. Passing pinned sets pinnedAt to a nonzero time, so the message counts
// as pinned without a real pin date.
ChatMessage message(std::optional<QString> authorId, QString body, std::optional<QString> image = {},
                    bool pinned = false) {
  ChatMessage m;
  m.id = "m1";
  m.authorId = std::move(authorId);
  m.body = std::move(body);
  m.imageUrl = std::move(image);
  if (pinned) m.pinnedAt = QDateTime::fromSecsSinceEpoch(1);
  return m;
}

struct Case {
  const char* name;
  ChatMessage message;
  std::optional<QString> userId;
  QString role;
  QStringList codes;
};

TEST(MessageRights, EntriesFollowWhoMayDoWhat) {
  const QString u1 = "u1";
  // Read together, the rows show these rules. Copy needs a non-blank body or an image. Edit and
  // delete follow authorship, even when the body is blank. Report appears only on others'
  // messages. Pin and unpin come only with owner or admin. A signed-out viewer, or a message with
  // no author, behaves like someone else's text. An unknown role falls back to member.
  const Case cases[] = {
      {"member on another's text", message("u2", "你好"), u1, "member", {"copy", "reply", "report"}},
      {"member on own text", message("u1", "你好"), u1, "member", {"copy", "reply", "edit", "delete"}},
      {"owner on another's text", message("u2", "你好"), u1, "owner", {"copy", "reply", "delete", "pin", "report"}},
      {"admin on own pinned", message("u1", "你好", {}, true), u1, "admin",
       {"copy", "reply", "edit", "delete", "unpin"}},
      {"own image without text", message("u1", "", "https://img/x.png"), u1, "member", {"copy", "reply", "delete"}},
      {"blank body, no image", message("u2", "  \n "), u1, "member", {"reply", "report"}},
      {"own blank body keeps edit", message("u1", "  "), u1, "member", {"reply", "edit", "delete"}},
      {"signed out", message("u1", "你好"), std::nullopt, "member", {"copy", "reply", "report"}},
      {"message without author", message(std::nullopt, "你好"), u1, "member", {"copy", "reply", "report"}},
      {"unknown role is a member", message("u2", "你好"), u1, "moderator", {"copy", "reply", "report"}},
  };
  // Each case's name is streamed into the failure message, so a mismatch points to its row.
  for (const Case& c : cases) {
    const MessageRights rights = MessageRights::of(c.message, c.userId, c.role);
    EXPECT_EQ(messageActionCodes(rights, c.message), c.codes) << c.name;
  }
}

TEST(MessageRights, QuickReactionTogglesOnlyTheUsersOwnFirstMatch) {
  ChatMessage m = message("u2", "你好");
  const QString heart = QStringLiteral("❤️");
  EXPECT_FALSE(quickReactionRemoves(m, heart));
  // The same emoji with me false means the user has not reacted yet, so a click adds rather than
  // removes.
  m.reactions = {{.emoji = heart, .count = 2, .me = false}};
  EXPECT_FALSE(quickReactionRemoves(m, heart));
  // The user's own mark on an earlier, different emoji does not count. Only the matching heart
  // with me true does.
  m.reactions = {{.emoji = QStringLiteral("👍"), .count = 1, .me = true}, {.emoji = heart, .count = 1, .me = true}};
  EXPECT_TRUE(quickReactionRemoves(m, heart));
  // A heart without the variation selector is another emoji.
  EXPECT_FALSE(quickReactionRemoves(m, QStringLiteral("\u2764")));
  EXPECT_EQ(quickReactions(), QStringList({"👍", "❤️", "😂"}));
  // The quick heart keeps its variation selector, so it is two UTF-16 units long.
  EXPECT_EQ(quickReactions()[1].size(), 2);
}

TEST(MessageRights, CopyTakesTheBodyUntrimmedElseTheImage) {
  // Surrounding spaces and the full-width characters come through exactly as stored.
  EXPECT_EQ(copiedText(message("u2", "  你好 ")), "  你好 ");
  EXPECT_EQ(copiedText(message("u2", "  ", "https://img/x.png")), "https://img/x.png");
  EXPECT_EQ(copiedText(message("u2", "")), "");
}

}  // namespace
}  // namespace qorvel
