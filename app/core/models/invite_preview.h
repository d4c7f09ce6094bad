/*
 * Declares the invite preview model, whose member defaults match the fallbacks that fromJson
 * applies when the JSON lacks a field.
 */
#pragma once

#include "base/json/json.h"

#include <QString>

#include <optional>

namespace qorvel {

// What an invite code leads to.
struct InvitePreview {
  QString code{};
  // Defaults to true, and fromJson clears it only for an explicit false.
  bool isUsable = true;
  bool alreadyMember = false;
  QString communityId{};
  QString communityName = QStringLiteral("私人服务器");
  QString ownerName = QStringLiteral("未知");
  qint64 memberCount = 0;
  QString description{};
  std::optional<QString> avatarUrl{};

  static InvitePreview fromJson(const Json& json);
};

}  // namespace qorvel
