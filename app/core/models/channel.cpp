/*
 * Parses a channel from JSON and formats its last-message subtitle for channel lists. fromJson
 * reads each field with fallbacks and takes the preview, sender and local time from a nested
 * object through lastMessageFromJson. lastMessageSubtitle joins the sender, the text and a time
 * from formatChannelMessageTime, which shortens the time by how far its day is from now. copyWith
 * changes only the password and voice-lock flags.
 */
#include "core/models/channel.h"

#include "core/models/json_read.h"

namespace qorvel {

namespace {

struct LastMessageFields {
  QString text;
  std::optional<QString> sender;
  std::optional<QDateTime> time;
};

std::optional<LastMessageFields> lastMessageFromJson(const Json* value) {
  if (value == nullptr || !value->is_object()) return std::nullopt;
  QString text = json::text(*value, {"body", "text"}).trimmed();
  // A message with only an image has no text but still gets a placeholder preview, so it is not
  // dropped.
  if (text.isEmpty() && !json::text(*value, "image_url").trimmed().isEmpty()) {
    text = QStringLiteral("[图片]");
  }
  // With neither text nor image there is no preview, and the sender and time are ignored too.
  if (text.isEmpty()) return std::nullopt;
  LastMessageFields fields{.text = text, .sender = {}, .time = {}};
  const QString sender = json::text(*value, {"sender_name", "nickname", "user_name"}).trimmed();
  if (!sender.isEmpty()) fields.sender = sender;
  if (const auto time = json::time(*value, {"created_at", "createdAt"})) {
    fields.time = time->toLocalTime();
  }
  return fields;
}

QString twoDigits(int number) {
  return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

}  // namespace

Channel Channel::fromJson(const Json& json) {
  Channel channel;
  channel.id = json::text(json, {"id", "channel_id"});
  channel.name = json::text(json, {"name", "title"}, QStringLiteral("未命名频道"));
  channel.type = json::text(json, "type", QStringLiteral("voice"));
  channel.description = json::text(json, "description");
  channel.communityName = json::text(json, "community_name");
  channel.communityId = json::text(json, "community_id");
  channel.communityRole = json::text(json, "community_role", QStringLiteral("member"));
  channel.communityAvatarUrl = json::optionalText(json, "community_avatar_url");
  channel.position = json::parseInt(json, "position");
  channel.voiceLocked = json::flag(json, "voice_locked");
  channel.hasPassword = json::flag(json, "has_password");
  channel.unreadCount = json::parseInt(json, "unread_count");
  channel.muted = json::flag(json, "muted");
  channel.notifyLevel = json::text(json, "notify_level", QStringLiteral("all"));
  channel.onlineCount = json::optionalInt(json, "online_count");
  channel.screenSharing = json::flag(json, "screen_sharing");
  // When the last message yields nothing, the three preview fields keep their defaults.
  if (const auto last = lastMessageFromJson(json::field(json, "last_message"))) {
    channel.lastMessagePreview = last->text;
    channel.lastMessageSender = last->sender;
    channel.lastMessageAt = last->time;
  }
  return channel;
}

Channel Channel::copyWith(const Changes& changes) const {
  Channel copy = *this;
  if (changes.hasPassword) copy.hasPassword = *changes.hasPassword;
  if (changes.voiceLocked) copy.voiceLocked = *changes.voiceLocked;
  return copy;
}

std::optional<QString> Channel::lastMessageSubtitle() const {
  return lastMessageSubtitle(QDateTime::currentDateTime());
}

// Taking now as a parameter lets the time text be tested against a fixed clock. For example,
// sender "A", text "hi" and a time of 09:05 today give "A: hi · 09:05".
std::optional<QString> Channel::lastMessageSubtitle(const QDateTime& now) const {
  QString text = lastMessagePreview.value_or(QString()).trimmed();
  if (text.isEmpty()) return std::nullopt;
  const QString sender = lastMessageSender.value_or(QString()).trimmed();
  const QString time = lastMessageAt ? formatChannelMessageTime(*lastMessageAt, now) : QString();
  if (!sender.isEmpty()) text = sender + QStringLiteral(": ") + text;
  if (!time.isEmpty()) return text + QStringLiteral(" · ") + time;
  return text;
}

QString formatChannelMessageTime(const QDateTime& time, const QDateTime& now) {
  // Both values are compared as local calendar days, so a time near midnight is placed by its
  // local day.
  const QDateTime local = time.toLocalTime();
  const QDate day = local.date();
  const QDate today = now.toLocalTime().date();
  const QString clock =
      twoDigits(local.time().hour()) + QLatin1Char(':') + twoDigits(local.time().minute());
  if (day == today) return clock;
  // The calendar day before today, also across a daylight-saving change.
  if (day == today.addDays(-1)) return QStringLiteral("昨天 ") + clock;
  // Older days in the same year show the month and day unpadded before the clock. A different year
  // adds the year and a slash in front.
  const QString monthDay = QStringLiteral("%1/%2 ").arg(day.month()).arg(day.day()) + clock;
  if (day.year() == today.year()) return monthDay;
  return QStringLiteral("%1/").arg(day.year()) + monthDay;
}

}  // namespace qorvel
