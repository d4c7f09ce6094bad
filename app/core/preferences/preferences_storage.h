#pragma once

#include "core/preferences/user_preferences.h"

#include <optional>

class QSettings;

namespace qorvel {

// The key of the one JSON text that holds the whole record.
inline constexpr char kPreferencesStorageKey[] = "zandrel.preferences.v1";

// Reads the stored record. Nothing stored, or a JSON value that is not an
// object, gives nullopt and leaves the store alone; text that is not JSON or a
// record with a type error is removed from the store and gives nullopt.
std::optional<UserPreferences> readStoredPreferences(QSettings& store);

// Writes the whole record as JSON text.
void writeStoredPreferences(QSettings& store, const UserPreferences& preferences);

}  // namespace qorvel
