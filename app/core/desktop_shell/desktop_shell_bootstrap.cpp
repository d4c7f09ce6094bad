/*
 * Sets up the window manager first, so the title and close prevention apply to an initialized
 * window.
 */
#include "core/desktop_shell/desktop_shell_bootstrap.h"

#include "core/desktop_shell/window_manager.h"

namespace qorvel {

void bootstrapDesktopShell(WindowManager& windowManager) {
  windowManager.ensureInitialized();
  windowManager.setTitle(QStringLiteral("Qorvel"));
  windowManager.setPreventClose(true);
}

}  // namespace qorvel
