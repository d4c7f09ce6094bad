#pragma once

namespace qorvel {

// How the user watches another member's screen share. Never stored.
enum class ScreenShareWatchMode { idle, pip, theater };

// The layer a viewer asks for.
enum class ScreenShareViewerQuality { automatic, smooth, clear, high, original };

}  // namespace qorvel
