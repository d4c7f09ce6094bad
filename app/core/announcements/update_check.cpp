/*
 * Turns the installed version and the service's version record into an update decision for the
 * banner and the gate.
 */
#include "core/announcements/update_check.h"

#include "core/announcements/version_compare.h"

namespace qorvel {

UpdateCheckResult UpdateCheckResult::compute(const QString& installedVersion,
                                             const AppVersionInfo& info) {
  const bool mustUpdate =
      info.minVersion.has_value() && compareSemver(installedVersion, *info.minVersion) < 0;
  // A required update counts as an update even when latest is not newer: installed "1.0.0", latest
  // "1.0.0" and minimum "1.1.0" give both hasUpdate and mustUpdate.
  return UpdateCheckResult{
      .currentVersion = installedVersion,
      .info = info,
      .hasUpdate = compareSemver(info.latestVersion, installedVersion) > 0 || mustUpdate,
      .mustUpdate = mustUpdate,
  };
}

bool updateBannerShows(const std::optional<UpdateCheckResult>& result) {
  return result.has_value() && result->hasUpdate && !result->mustUpdate;
}

bool forceUpdateGateLocked(const std::optional<UpdateCheckResult>& result) {
  return result.has_value() && result->mustUpdate;
}

}  // namespace qorvel
