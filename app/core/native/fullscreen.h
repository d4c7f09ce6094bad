#pragma once

namespace qorvel {

class WindowManager;

// The main window's full screen, for the screen-share viewer. Without a
// window manager the query is false and the switches do nothing.
bool isFullscreen(WindowManager* windowManager);
void enterFullscreen(WindowManager* windowManager);
void exitFullscreen(WindowManager* windowManager);

}  // namespace qorvel
