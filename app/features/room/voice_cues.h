#pragma once

#include <QCoroTask>

namespace qorvel {

// Placeholder until the sound cues are built.
class VoiceCues {
 public:
  // Lets cues play after the user's first gesture.
  static QCoro::Task<void> unlock() { co_return; }
};

}  // namespace qorvel
