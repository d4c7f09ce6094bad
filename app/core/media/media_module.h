#pragma once

// The media module (data/media.so beside the program) holds everything that needs Qt
// Multimedia or protobuf: the sound player and LiveKit's engine. The application loads it at
// the first sound, device list or voice join, so none of it is mapped at start.

#include <QString>

#include <memory>

namespace qorvel {

namespace livekit {
class MediaEngine;
}
class SoundPlayer;

// What the module gives; both sides are built together.
struct MediaModuleTable {
  std::shared_ptr<livekit::MediaEngine> (*createEngine)();
  std::unique_ptr<SoundPlayer> (*createSoundPlayer)();
};

inline constexpr char kMediaModuleEntryName[] = "qorvel_media_module";
using MediaModuleEntry = const MediaModuleTable* (*)();

// Loads the module at the first call (beside the program, else the build's copy) and keeps it
// for the process. Null when it cannot be loaded; mediaModuleError() then says why.
const MediaModuleTable* mediaModule();
QString mediaModuleError();

}  // namespace qorvel
