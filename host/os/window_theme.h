#pragma once

#include <cstdint>

namespace qorvel::host {

// Tells the window manager to draw the frame of the program's window `window` (its native id)
// in the dark or the light variant of its theme. False when the window system takes no such
// choice (then nothing was applied).
bool setWindowThemeVariant(std::uint64_t window, bool dark);

// Whether the window system the program runs on takes that choice at all.
bool windowThemeVariantAvailable();

}  // namespace qorvel::host
