#pragma once

namespace qorvel {

class WindowManager;

// Before the root view: the window manager is set up, the window is titled
// "Qorvel" and closing is turned into a request the close flow answers.
void bootstrapDesktopShell(WindowManager& windowManager);

}  // namespace qorvel
