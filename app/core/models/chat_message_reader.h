#pragma once

#include "core/models/chat_message.h"

#include <string_view>

namespace qorvel {

// Messages read straight from JSON text, for the realtime path: the same results as
// ChatMessage::fromJson on the same value, and no document built. Text the bounded
// parser refuses (unreadable, too deep, too large) reads as no message.

// The text is a JSON object: read into `out` and true; anything else: false. Throws
// json::JsonFormatError where fromJson throws.
bool readChatMessage(std::string_view text, ChatMessage& out);

// The message of a realtime event's data: its "message" when the key is there, else its
// "data", else the data itself; false when the data or that value is not an object.
bool readEventMessage(std::string_view dataText, ChatMessage& out);

}  // namespace qorvel
