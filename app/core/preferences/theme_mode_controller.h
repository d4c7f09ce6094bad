#pragma once

#include "core/preferences/setting_enums.h"
#include "platform/state/state.h"

namespace qorvel {

// The appearance of the whole application; follows the stored preferences.
class ThemeModeController : public state::Notifier<ThemeMode> {
 public:
  ThemeMode build() override;
  // Switches at once and stores the choice.
  void setMode(ThemeMode mode);
};

extern const state::NotifierProvider<ThemeModeController> themeModeProvider;

}  // namespace qorvel
