/*
 * Holds the signed-in user's fields; the nickname default is the same text fromJson falls back to.
 */
#pragma once

#include "base/json/json.h"

#include <QString>

#include <optional>

namespace qorvel {

// The signed-in user.
struct AppUser {
  QString id{};
  QString nickname = QStringLiteral("用户");
  std::optional<QString> avatarUrl{};
  bool canOriginalScreenShare = false;

  static AppUser fromJson(const Json& json);
};

}  // namespace qorvel
