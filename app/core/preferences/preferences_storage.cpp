#include "core/preferences/preferences_storage.h"
#include "platform/json/bounded_json.h"

#include <QSettings>

namespace qorvel {

std::optional<UserPreferences> readStoredPreferences(QSettings& store) {
  const QString key = QString::fromLatin1(kPreferencesStorageKey);
  if (!store.contains(key)) return std::nullopt;
  try {
    const Json stored = boundedjson::parse<Json>(store.value(key).toString().toStdString());
    if (stored.is_discarded()) throw std::runtime_error("unreadable preferences");
    if (!stored.is_object()) return std::nullopt;
    return UserPreferences::fromJson(stored);
  } catch (const std::exception&) {
    // One broken key discards the whole record; the defaults stay.
    store.remove(key);
    store.sync();
    return std::nullopt;
  }
}

void writeStoredPreferences(QSettings& store, const UserPreferences& preferences) {
  store.setValue(QString::fromLatin1(kPreferencesStorageKey),
                 QString::fromStdString(preferences.toJson().dump()));
  // A failed write is not reported; the next update writes the whole record again.
  store.sync();
}

}  // namespace qorvel
