#pragma once

#include "host/channels/keyboard_hook.h"

#include <QByteArray>

#include <memory>

namespace qorvel::host {

// Install error codes of the system keyboard hook where the system has no
// error code of its own to report.
namespace keyboard_hook_error {
inline constexpr qint64 kNoDisplay = 1;       // no X display to connect to
inline constexpr qint64 kNoRawInput = 2;      // the display has no XInput 2 raw key events
inline constexpr qint64 kNoDeviceModule = 3;  // the program's device module cannot be loaded
}  // namespace keyboard_hook_error

// This platform's system-wide keyboard hook. It reports on the thread that
// installed it. displayName chooses the X display (empty: the session's).
std::unique_ptr<KeyboardHook> makeSystemKeyboardHook(const QByteArray& displayName = {});

}  // namespace qorvel::host
