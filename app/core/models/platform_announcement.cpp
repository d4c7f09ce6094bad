/*
 * Reads a service announcement, with the level falling back to "info" when absent or null, and
 * joins its title and body for display.
 */
#include "core/models/platform_announcement.h"

#include "core/models/json_read.h"

namespace qorvel {

PlatformAnnouncement PlatformAnnouncement::fromJson(const Json& json) {
  return PlatformAnnouncement{
      .id = json::text(json, "id"),
      .title = json::text(json, "title"),
      .body = json::text(json, "body"),
      .level = json::text(json, "level", QStringLiteral("info")),
  };
}

QString PlatformAnnouncement::displayText() const {
  const QString t = title.trimmed();
  const QString b = body.trimmed();
  // For example, title " Maintenance " with an empty body gives "Maintenance", and with body
  // "Tonight" gives "Maintenance — Tonight".
  if (t.isEmpty()) return b;
  if (b.isEmpty()) return t;
  return t + QStringLiteral(" — ") + b;
}

}  // namespace qorvel
