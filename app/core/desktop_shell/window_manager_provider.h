#pragma once

#include "platform/state/state.h"

namespace qorvel {

class WindowManager;

// The main window's manager; set once at start, before the root view.
void setAppWindowManager(WindowManager* windowManager);

// Null when the application runs without its own window (tests override it).
extern const state::Provider<WindowManager*> windowManagerProvider;

}  // namespace qorvel
