#pragma once

#include "base/json/json.h"

#include <QString>

#include <optional>

namespace qorvel {

// A member of a community, with the activity the member's client reports.
struct CommunityMember {
  QString userId{};
  QString role = QStringLiteral("member");
  QString nickname = QStringLiteral("用户");
  std::optional<QString> avatarUrl{};
  bool online = false;
  std::optional<QString> activityType{};  // "game", "music" or "app"
  std::optional<QString> activityName{};

  static CommunityMember fromJson(const Json& json);
};

}  // namespace qorvel
