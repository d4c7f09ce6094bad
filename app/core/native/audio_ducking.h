#pragma once

#include <QCoroTask>

namespace qorvel {

// Stops the system from turning other programs down while the user talks.
// True only when that setting was written; false wherever there is none.
QCoro::Task<bool> disableWindowsAudioDucking();

// Opens the desktop's sound settings outside the program, without a shell and
// without waiting; a failure is only logged.
void openWindowsSoundSettings();

// The settings screen's and the audio dialog's button handlers.
class WindowsAudioDucking {
 public:
  WindowsAudioDucking() = delete;
  static void openSoundSettings() { openWindowsSoundSettings(); }
};

}  // namespace qorvel
