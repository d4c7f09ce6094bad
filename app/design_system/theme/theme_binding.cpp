#include "design_system/theme/theme_binding.h"

#include "core/preferences/theme_mode_controller.h"
#include "design_system/theme/app_theme.h"

#include <memory>

namespace qorvel {

state::Subscription followThemeMode(state::Container& container) {
  // Every preferences update recomputes the mode; re-style only on a real switch.
  auto applied = std::make_shared<const AppTheme*>(nullptr);
  return container.listen(
      themeModeProvider,
      [applied](ThemeMode mode) {
        const AppTheme& theme = AppTheme::forMode(mode);
        if (*applied == &theme) return;
        *applied = &theme;
        applyAppTheme(theme);
      },
      /*fireImmediately=*/true);
}

}  // namespace qorvel
