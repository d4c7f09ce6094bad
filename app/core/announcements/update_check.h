#pragma once

#include "core/models/app_version_info.h"

#include <QString>

#include <optional>

namespace qorvel {

// The outcome of comparing the installed version with the service's version record.
struct UpdateCheckResult {
  QString currentVersion;
  AppVersionInfo info;
  bool hasUpdate = false;
  bool mustUpdate = false;

  // mustUpdate: installed older than the minimum; hasUpdate: a newer latest, or mustUpdate.
  static UpdateCheckResult compute(const QString& installedVersion, const AppVersionInfo& info);
};

// The update banner shows only for an optional update (never alongside the gate).
bool updateBannerShows(const std::optional<UpdateCheckResult>& result);

// The forced-update gate closes only on a present result that requires the update.
bool forceUpdateGateLocked(const std::optional<UpdateCheckResult>& result);

}  // namespace qorvel
