/*
 * Keeps the announcement the bar shows in step with two state sources: the fetched announcement
 * list and the set of dismissed ids. Each listener stores its latest value and calls recompute,
 * which reselects and emits currentChanged only when the choice changes. A timer invalidates the
 * announcement provider every interval so the list is fetched again. dismissCurrent writes through
 * the dismissed-ids notifier, and the change comes back through the second listener.
 */
#include "core/announcements/announcement_marquee_controller.h"

#include "core/announcements/announcement_providers.h"
#include "core/announcements/announcement_selection.h"
#include "core/announcements/dismissed_announcements.h"

namespace qorvel {

AnnouncementMarqueeController::AnnouncementMarqueeController(
    state::Container& container, std::chrono::milliseconds refreshInterval, QObject* parent)
    : QObject(parent), container_(container) {
  announcementsSubscription_ = container_.listen(
      activeAnnouncementsProvider,
      [this](const state::AsyncValue<QList<PlatformAnnouncement>>& value) {
        // During a refetch the last list stays in force.
        if (const auto* list = value.valueOrNull()) announcements_ = *list;
        recompute();
      },
      true);
  dismissedSubscription_ = container_.listen(
      dismissedAnnouncementIdsProvider,
      [this](const QSet<QString>& ids) {
        dismissed_ = ids;
        recompute();
      },
      true);
  refresh_.setInterval(refreshInterval);
  connect(&refresh_, &QTimer::timeout, this,
          [this] { container_.invalidate(activeAnnouncementsProvider); });
  refresh_.start();
}

void AnnouncementMarqueeController::dismissCurrent() {
  if (!current_ || !current_->isDismissible()) return;
  container_.notifier(dismissedAnnouncementIdsProvider).dismiss(current_->id);
}

void AnnouncementMarqueeController::recompute() {
  std::optional<PlatformAnnouncement> next;
  // Until a first list has arrived, announcements_ is empty, so next stays nothing and the bar
  // stays hidden.
  if (announcements_) next = selectAnnouncement(*announcements_, dismissed_);
  if (next == current_) return;
  current_ = std::move(next);
  emit currentChanged();
}

}  // namespace qorvel
