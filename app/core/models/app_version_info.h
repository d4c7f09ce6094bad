#pragma once

#include "base/json/json.h"

#include <QString>

#include <optional>

namespace qorvel {

// Which client version is current and which is the oldest still allowed.
struct AppVersionInfo {
  QString latestVersion = QStringLiteral("1.0.3");
  std::optional<QString> minVersion{};
  std::optional<QString> windowsDownloadUrl{};
  std::optional<QString> iosDownloadUrl{};
  std::optional<QString> releaseNotes{};

  // Takes the version object itself (the caller unwraps a "data" envelope).
  static AppVersionInfo fromJson(const Json& json);
  bool operator==(const AppVersionInfo&) const = default;
};

}  // namespace qorvel
