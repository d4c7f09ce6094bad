#pragma once

#include "core/preferences/user_preferences.h"
#include "platform/state/state.h"

#include <memory>

class QSettings;

namespace qorvel {

// Holds the user's settings for the whole run and stores every change.
class UserPreferencesController : public state::Notifier<UserPreferences> {
 public:
  // Without a store, the application's own settings are used.
  explicit UserPreferencesController(std::unique_ptr<QSettings> store = nullptr);
  ~UserPreferencesController() override;

  // Reads the stored record once, synchronously, so that no update made after
  // start can be replaced by a late load.
  UserPreferences build() override;

  // Makes `next` the state at once, then writes the whole record.
  void update(UserPreferences next);

 private:
  std::unique_ptr<QSettings> store_;
};

extern const state::NotifierProvider<UserPreferencesController> userPreferencesProvider;

}  // namespace qorvel
