#include "core/desktop_shell/window_manager_provider.h"

namespace qorvel {
namespace {
WindowManager* g_windowManager = nullptr;
}

void setAppWindowManager(WindowManager* windowManager) { g_windowManager = windowManager; }

const state::Provider<WindowManager*> windowManagerProvider([](state::Ref&) { return g_windowManager; });

}  // namespace qorvel
