/*
 * Walks the list in order and returns the first announcement with an id that is either not
 * dismissible or not yet dismissed; entries with empty ids are skipped.
 */
#include "core/announcements/announcement_selection.h"

namespace qorvel {

std::optional<PlatformAnnouncement> selectAnnouncement(
    const QList<PlatformAnnouncement>& announcements, const QSet<QString>& dismissedIds) {
  for (const PlatformAnnouncement& announcement : announcements) {
    if (announcement.id.isEmpty()) continue;
    if (!announcement.isDismissible() || !dismissedIds.contains(announcement.id))
      return announcement;
  }
  return std::nullopt;
}

}  // namespace qorvel
