#include "host/os/linux/x11_virtual_keys.h"

#include <utility>

namespace qorvel::host {
namespace {

// Keysym → virtual key for what a push-to-talk key can be. The low-level hook
// tells left and right modifiers apart, so they get their own codes.
constexpr std::pair<quint32, qint32> kKeys[] = {
    {0xff08, 0x08},      // BackSpace
    {0xff09, 0x09},      // Tab
    {0xfe20, 0x09},      // ISO_Left_Tab
    {0xff0b, 0x0c},      // Clear
    {0xff9d, 0x0c},      // KP_Begin
    {0xff0d, 0x0d},      // Return
    {0xff8d, 0x0d},      // KP_Enter
    {0xff13, 0x13},      // Pause
    {0xffe5, 0x14},      // Caps_Lock
    {0xff1b, 0x1b},      // Escape
    {0x0020, 0x20},      // space
    {0xff55, 0x21},      // Prior
    {0xff9a, 0x21},      // KP_Prior
    {0xff56, 0x22},      // Next
    {0xff9b, 0x22},      // KP_Next
    {0xff57, 0x23},      // End
    {0xff9c, 0x23},      // KP_End
    {0xff50, 0x24},      // Home
    {0xff95, 0x24},      // KP_Home
    {0xff51, 0x25},      // Left
    {0xff96, 0x25},      // KP_Left
    {0xff52, 0x26},      // Up
    {0xff97, 0x26},      // KP_Up
    {0xff53, 0x27},      // Right
    {0xff98, 0x27},      // KP_Right
    {0xff54, 0x28},      // Down
    {0xff99, 0x28},      // KP_Down
    {0xff61, 0x2c},      // Print
    {0xff63, 0x2d},      // Insert
    {0xff9e, 0x2d},      // KP_Insert
    {0xffff, 0x2e},      // Delete
    {0xff9f, 0x2e},      // KP_Delete
    {0xffeb, 0x5b},      // Super_L
    {0xffec, 0x5c},      // Super_R
    {0xff67, 0x5d},      // Menu
    {0xffaa, 0x6a},      // KP_Multiply
    {0xffab, 0x6b},      // KP_Add
    {0xffac, 0x6c},      // KP_Separator
    {0xffad, 0x6d},      // KP_Subtract
    {0xffae, 0x6e},      // KP_Decimal
    {0xffaf, 0x6f},      // KP_Divide
    {0xff7f, 0x90},      // Num_Lock
    {0xff14, 0x91},      // Scroll_Lock
    {0xffe1, 0xa0},      // Shift_L
    {0xffe2, 0xa1},      // Shift_R
    {0xffe3, 0xa2},      // Control_L
    {0xffe4, 0xa3},      // Control_R
    {0xffe9, 0xa4},      // Alt_L
    {0xffe7, 0xa4},      // Meta_L
    {0xffea, 0xa5},      // Alt_R
    {0xffe8, 0xa5},      // Meta_R
    {0xfe03, 0xa5},      // ISO_Level3_Shift (AltGr)
    {0x1008ff26, 0xa6},  // XF86Back
    {0x1008ff27, 0xa7},  // XF86Forward
    {0x1008ff12, 0xad},  // XF86AudioMute
    {0x1008ff11, 0xae},  // XF86AudioLowerVolume
    {0x1008ff13, 0xaf},  // XF86AudioRaiseVolume
    {0x1008ff17, 0xb0},  // XF86AudioNext
    {0x1008ff16, 0xb1},  // XF86AudioPrev
    {0x1008ff15, 0xb2},  // XF86AudioStop
    {0x1008ff14, 0xb3},  // XF86AudioPlay
    {0x1008ff31, 0xb3},  // XF86AudioPause
    {0x003b, 0xba},      // semicolon
    {0x003d, 0xbb},      // equal
    {0x002c, 0xbc},      // comma
    {0x002d, 0xbd},      // minus
    {0x002e, 0xbe},      // period
    {0x002f, 0xbf},      // slash
    {0x0060, 0xc0},      // grave
    {0x005b, 0xdb},      // bracketleft
    {0x005c, 0xdc},      // backslash
    {0x005d, 0xdd},      // bracketright
    {0x0027, 0xde},      // apostrophe
    {0x003c, 0xe2},      // less (the key beside the left Shift)
};

}  // namespace

qint32 virtualKeyForKeysym(quint32 keysym) {
  // Ranges whose keysyms and virtual keys run in step.
  if (keysym >= 0x30 && keysym <= 0x39) return static_cast<qint32>(keysym);         // digits
  if (keysym >= 0x61 && keysym <= 0x7a) return static_cast<qint32>(keysym - 0x20);  // a-z
  if (keysym >= 0x41 && keysym <= 0x5a) return static_cast<qint32>(keysym);         // A-Z
  if (keysym >= 0xffb0 && keysym <= 0xffb9) return static_cast<qint32>(keysym - 0xffb0 + 0x60);
  if (keysym >= 0xffbe && keysym <= 0xffd5) return static_cast<qint32>(keysym - 0xffbe + 0x70);
  for (const auto& [sym, vk] : kKeys)
    if (sym == keysym) return vk;
  return 0;
}

qint32 scanCodeForKeycode(quint32 keycode) {
  // X key codes are evdev codes plus 8; evdev codes are the PC scan codes of
  // the main block.
  return keycode >= 8 && keycode < 8 + 0x100 ? static_cast<qint32>(keycode - 8) : 0;
}

}  // namespace qorvel::host
