#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace qorvel {

enum class VoiceCue { join, leave, micOn, micOff, deafenOn, deafenOff };

struct VoiceCuePlayOptions {
  // Return only when the cue has ended, or after 800 ms at the most.
  bool waitUntilDone = false;
};

// The voice room's short sounds, from the application's resources, on one
// shared player: a new cue cuts the one still sounding. Nothing here fails.
class VoiceCues {
 public:
  VoiceCues() = delete;

  static QCoro::Task<void> play(VoiceCue cue, VoiceCuePlayOptions options = {});
  // Lets cues play after the user's first gesture; nothing to do on desktops.
  static QCoro::Task<void> unlock();

  // "join.wav", "mic_on.wav", ...
  static QString fileName(VoiceCue cue);
  // Where the six files are read from, ":/assets/sounds" unless a test moves it;
  // moving it stops what sounds and loads them again at the next play.
  static void setAssetFolder(const QString& folder);
  // The cue sounding now, if any.
  static std::optional<VoiceCue> sounding();
};

}  // namespace qorvel
