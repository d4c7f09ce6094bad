#pragma once

#include "core/models/platform_announcement.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace qorvel {

// The announcement the bar shows: the first, in list order, with a non-empty id that is
// urgent, a warning, or not dismissed.
std::optional<PlatformAnnouncement> selectAnnouncement(
    const QList<PlatformAnnouncement>& announcements, const QSet<QString>& dismissedIds);

}  // namespace qorvel
