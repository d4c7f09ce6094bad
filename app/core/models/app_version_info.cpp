/*
 * Builds version info from the version object. latest_version falls back to the same default as
 * the struct, and every other field treats an empty text as absent, so callers need only test
 * whether a value is present.
 */
#include "core/models/app_version_info.h"

#include "core/models/json_read.h"

namespace qorvel {

namespace {
// Text of the value, with an empty text counting as absent.
std::optional<QString> nonEmptyText(const Json& json, const char* key) {
  QString value = json::text(json, key);
  if (value.isEmpty()) return std::nullopt;
  return value;
}
}  // namespace

AppVersionInfo AppVersionInfo::fromJson(const Json& json) {
  return AppVersionInfo{
      .latestVersion = json::text(json, "latest_version", QStringLiteral("1.0.3")),
      .minVersion = nonEmptyText(json, "min_version"),
      .windowsDownloadUrl = nonEmptyText(json, "windows_download_url"),
      .iosDownloadUrl = nonEmptyText(json, "ios_download_url"),
      .releaseNotes = nonEmptyText(json, "release_notes"),
  };
}

}  // namespace qorvel
