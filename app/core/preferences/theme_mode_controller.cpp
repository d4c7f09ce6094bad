/*
 * Tracks the theme mode: build reads it from the watched preferences, and setMode sets the state
 * at once, then stores it through the preferences notifier.
 */
#include "core/preferences/theme_mode_controller.h"

#include "core/preferences/user_preferences_controller.h"

namespace qorvel {

const state::NotifierProvider<ThemeModeController> themeModeProvider;

ThemeMode ThemeModeController::build() { return ref().watch(userPreferencesProvider).themeMode; }

void ThemeModeController::setMode(ThemeMode mode) {
  setState(mode);
  auto& preferences = ref().notifier(userPreferencesProvider);
  preferences.update(preferences.state().copyWith({.themeMode = mode}));
}

}  // namespace qorvel
