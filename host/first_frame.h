#pragma once

#include <chrono>
#include <functional>

class QWidget;

namespace qorvel::host {

// How long after the window's first frame its decorations follow (the window's icon, the
// tray's icon): on X11 each costs a full-size image conversion or session-bus and X round
// trips, which would otherwise hold back the first screen that comes after the loading page.
inline constexpr std::chrono::milliseconds kDecorationDelay{500};

// Shows window with its widgets' own repaint requests (each shown widget posts one) taken
// into its first frame, so no second full frame follows the first at once: on X11 with shared
// memory, that frame's painting would wait for the display server to finish copying the first.
// The window's buffer is sized and mapped in at its first expose, before that frame fills it.
void showInOneFrame(QWidget* window);

// Runs action once, delay after window has painted its first frame; not at all when the
// window goes first.
void afterFirstFrame(QWidget* window, std::chrono::milliseconds delay,
                     std::function<void()> action);

}  // namespace qorvel::host
