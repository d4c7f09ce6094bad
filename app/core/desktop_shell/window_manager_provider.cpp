/*
 * Provides null as the default window manager until something overrides it.
 */
#include "core/desktop_shell/window_manager_provider.h"

namespace qorvel {

const state::Provider<WindowManager*> windowManagerProvider([](state::Ref&) -> WindowManager* {
  return nullptr;
});

}  // namespace qorvel
