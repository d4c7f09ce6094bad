#include "core/media/media_module.h"
#include "media/wav_player.h"
#include "platform/livekit/engine/engine_factory.h"

#include <QtGlobal>

namespace {

std::shared_ptr<qorvel::livekit::MediaEngine> createEngine() {
  return qorvel::livekit::createLiveKitEngine();
}

std::unique_ptr<qorvel::SoundPlayer> createSoundPlayer() {
  return std::make_unique<qorvel::WavPlayer>();
}

constexpr qorvel::MediaModuleTable kTable{createEngine, createSoundPlayer};

}  // namespace

// The module's one entry point; the application calls it once, at its first use.
extern "C" Q_DECL_EXPORT const qorvel::MediaModuleTable* qorvel_media_module() {
  return &kTable;
}
