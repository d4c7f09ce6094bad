#pragma once

#include "core/models/platform_announcement.h"
#include "platform/state/state.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <optional>

namespace qorvel {

// Drives the announcement bar: refetches the list on a timer while it lives and picks the
// announcement to show from the latest list and the dismissed ids.
class AnnouncementMarqueeController : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kRefreshInterval{60'000};

  explicit AnnouncementMarqueeController(
      state::Container& container, std::chrono::milliseconds refreshInterval = kRefreshInterval,
      QObject* parent = nullptr);

  // Nothing before the first list arrives, or when no announcement qualifies.
  const std::optional<PlatformAnnouncement>& current() const { return current_; }
  std::chrono::milliseconds refreshInterval() const { return refresh_.intervalAsDuration(); }

  // Dismisses the shown announcement when it can be dismissed. Throws when the store
  // cannot be written (the announcement stays hidden for this run).
  void dismissCurrent();

 signals:
  void currentChanged();

 private:
  void recompute();

  state::Container& container_;
  QTimer refresh_;
  std::optional<QList<PlatformAnnouncement>> announcements_;
  QSet<QString> dismissed_;
  std::optional<PlatformAnnouncement> current_;
  state::Subscription announcementsSubscription_;
  state::Subscription dismissedSubscription_;
};

}  // namespace qorvel
