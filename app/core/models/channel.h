#pragma once

#include "base/json/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace qorvel {

// A voice or text channel with its community and its last message.
struct Channel {
  QString id{};
  QString name{};
  QString type = QStringLiteral("voice");
  QString description{};
  QString communityName{};
  QString communityId{};
  QString communityRole = QStringLiteral("member");
  std::optional<QString> communityAvatarUrl{};
  qint64 position = 0;
  bool voiceLocked = false;
  bool hasPassword = false;
  qint64 unreadCount = 0;
  bool muted = false;
  QString notifyLevel = QStringLiteral("all");
  std::optional<qint64> onlineCount{};
  bool screenSharing = false;
  std::optional<QString> lastMessagePreview{};
  std::optional<QString> lastMessageSender{};
  std::optional<QDateTime> lastMessageAt{};  // local time

  struct Changes {
    std::optional<bool> hasPassword{};
    std::optional<bool> voiceLocked{};
  };

  static Channel fromJson(const Json& json);
  Channel copyWith(const Changes& changes) const;

  // The channel list's one-line subtitle ("Ann: hi · 09:05"), or nullopt when there is no
  // last message text.
  std::optional<QString> lastMessageSubtitle() const;
  std::optional<QString> lastMessageSubtitle(const QDateTime& now) const;
};

// A message time as the channel list shows it, relative to now (both taken in local time).
QString formatChannelMessageTime(const QDateTime& time, const QDateTime& now);

}  // namespace qorvel
