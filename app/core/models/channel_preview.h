#pragma once

#include "base/json/json.h"

#include <QString>

#include <optional>

namespace qorvel {

// The card of a voice channel the user has not entered.
struct ChannelPreview {
  QString communityName{};
  QString ownerName = QStringLiteral("未知");
  qint64 memberCount = 0;
  QString description{};
  std::optional<qint64> onlineCount{};

  static ChannelPreview fromJson(const Json& json);
};

}  // namespace qorvel
