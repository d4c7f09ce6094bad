#pragma once

#include "platform/state/state.h"

namespace qorvel {

class WindowManager;

// The main window's manager: null when the application runs without its own
// window. The shell overrides it at start; tests with a fake.
extern const state::Provider<WindowManager*> windowManagerProvider;

}  // namespace qorvel
