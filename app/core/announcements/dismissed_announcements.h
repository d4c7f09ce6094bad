#pragma once

#include "platform/state/state.h"

#include <QSet>
#include <QString>

#include <memory>

class QSettings;

namespace qorvel {

// The key of the stored list of dismissed announcement ids.
inline constexpr char kDismissedAnnouncementIdsKey[] = "dismissed_announcement_ids";

// The ids of announcements the user closed; kept across restarts in the key-value store.
class DismissedAnnouncementIdsNotifier : public state::Notifier<QSet<QString>> {
 public:
  // Without a store, the application's own settings are used.
  explicit DismissedAnnouncementIdsNotifier(std::unique_ptr<QSettings> store = nullptr);
  ~DismissedAnnouncementIdsNotifier() override;

  // Reads the stored list synchronously, so a dismiss can never run before the load and
  // replace ids stored in an earlier run, and a dismissed notice never flashes at start.
  QSet<QString> build() override;

  // Adds the id (nothing for an empty or known id) and writes the whole set back. Throws
  // std::runtime_error when the store cannot be written; the id stays dismissed for this run.
  void dismiss(const QString& id);

 private:
  std::unique_ptr<QSettings> store_;
};

extern const state::NotifierProvider<DismissedAnnouncementIdsNotifier>
    dismissedAnnouncementIdsProvider;

}  // namespace qorvel
