/*
 * Passes full-screen queries and switches to the window manager; a null manager reads as not full
 * screen and ignores the switches.
 */
#include "core/native/fullscreen.h"

#include "core/desktop_shell/window_manager.h"

namespace qorvel {

bool isFullscreen(WindowManager* windowManager) {
  return windowManager && windowManager->isFullScreen();
}

void enterFullscreen(WindowManager* windowManager) {
  if (windowManager) windowManager->setFullScreen(true);
}

void exitFullscreen(WindowManager* windowManager) {
  if (windowManager) windowManager->setFullScreen(false);
}

}  // namespace qorvel
