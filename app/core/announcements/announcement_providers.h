#pragma once

#include "core/announcements/update_check.h"
#include "core/models/app_version_info.h"
#include "core/models/platform_announcement.h"
#include "platform/state/state.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace qorvel {

// The installed program's version, split at its first "+" ("1.0.6+16": "1.0.6" and "16").
struct PackageInfo {
  QString version;
  QString buildNumber;

  static PackageInfo fromVersionText(const QString& fullVersion);
  bool operator==(const PackageInfo&) const = default;
};

// The active announcements; a failed fetch gives an empty list, never an error.
extern const state::FutureProvider<QList<PlatformAnnouncement>> activeAnnouncementsProvider;
// The service's version record; a failed fetch is an error.
extern const state::FutureProvider<AppVersionInfo> appVersionInfoProvider;
// The installed version, read once per run.
extern const state::FutureProvider<PackageInfo> packageInfoProvider;
// The installed version against the record; nullopt when either is unavailable. Re-runs when
// the version record is invalidated.
extern const state::FutureProvider<std::optional<UpdateCheckResult>> updateCheckProvider;

// Calls onResult now and on every change with the settled result; nullopt while
// loading, on failure, or when there is nothing to compare.
[[nodiscard]] state::Subscription listenUpdateCheck(
    state::Container& container, std::function<void(std::optional<UpdateCheckResult>)> onResult);

}  // namespace qorvel
