#pragma once

namespace qorvel {

// How a connection status is coloured (the room page picks the colour).
enum class AppConnectionTone { connected, connecting, disconnected, warning };

}  // namespace qorvel
