#pragma once

#include <QtGlobal>

namespace qorvel::host {

// The Windows virtual-key code the low-level keyboard hook reports for an X
// keysym (the key's unshifted symbol); 0 for a key without one.
qint32 virtualKeyForKeysym(quint32 keysym);

// The PC scan code of an X key code, as the evdev code under it (0 when none).
qint32 scanCodeForKeycode(quint32 keycode);

}  // namespace qorvel::host
