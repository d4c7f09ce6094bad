/*
 * Holds the set of dismissed announcement ids in state and persists it in QSettings. build loads
 * the stored list as the initial state. dismiss updates state first, then writes the whole set
 * back sorted and syncs, throwing when the store reports an error.
 */
#include "core/announcements/dismissed_announcements.h"

#include <QSettings>

#include <algorithm>
#include <stdexcept>

namespace qorvel {

const state::NotifierProvider<DismissedAnnouncementIdsNotifier> dismissedAnnouncementIdsProvider;

DismissedAnnouncementIdsNotifier::DismissedAnnouncementIdsNotifier(std::unique_ptr<QSettings> store)
    : store_(store ? std::move(store) : std::make_unique<QSettings>()) {}

DismissedAnnouncementIdsNotifier::~DismissedAnnouncementIdsNotifier() = default;

QSet<QString> DismissedAnnouncementIdsNotifier::build() {
  const QStringList stored =
      store_->value(QLatin1String(kDismissedAnnouncementIdsKey)).toStringList();
  return QSet<QString>(stored.begin(), stored.end());
}

void DismissedAnnouncementIdsNotifier::dismiss(const QString& id) {
  if (id.isEmpty() || state().contains(id)) return;
  QSet<QString> next = state();
  next.insert(id);
  setState(next);
  // Sorted so that the stored list has a stable order whatever the set's iteration order.
  QStringList list(next.begin(), next.end());
  std::sort(list.begin(), list.end());
  store_->setValue(QLatin1String(kDismissedAnnouncementIdsKey), list);
  store_->sync();
  if (store_->status() != QSettings::NoError) {
    throw std::runtime_error("dismissed announcement ids could not be stored");
  }
}

}  // namespace qorvel
