/*
 * Keeps the user's preferences as notifier state over a QSettings store: build seeds it from the
 * stored record, and update publishes the new record, then writes it.
 */
#include "core/preferences/user_preferences_controller.h"

#include "core/preferences/preferences_storage.h"

#include <QSettings>

namespace qorvel {

const state::NotifierProvider<UserPreferencesController> userPreferencesProvider;

// store_ is never null, so build and update may dereference it.
UserPreferencesController::UserPreferencesController(std::unique_ptr<QSettings> store)
    : store_(store ? std::move(store) : std::make_unique<QSettings>()) {}

UserPreferencesController::~UserPreferencesController() = default;

UserPreferences UserPreferencesController::build() {
  return readStoredPreferences(*store_).value_or(UserPreferences{});
}

void UserPreferencesController::update(UserPreferences next) {
  setState(next);
  writeStoredPreferences(*store_, next);
}

}  // namespace qorvel
