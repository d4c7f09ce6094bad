/*
 * Plays WAV cues through one sound player that output() makes at the first play. The volume is
 * kept here, so an output made later starts at it, and the player's completion is relayed as the
 * completed signal.
 */
#include "core/audio/cue_player.h"

#include "core/media/media_module.h"
#include "core/media/sound_player.h"

namespace qorvel {

CuePlayer::CuePlayer(QObject* parent, OutputMaker maker) : QObject(parent), maker_(std::move(maker)) {
  if (!maker_) {
    maker_ = []() -> std::unique_ptr<SoundPlayer> {
      const MediaModuleTable* module = mediaModule();
      return module ? module->createSoundPlayer() : nullptr;
    };
  }
}

CuePlayer::~CuePlayer() = default;

void CuePlayer::setVolume(double volume) {
  volume_ = qBound(0.0, volume, 1.0);
  if (output_) output_->setVolume(volume_);
}

SoundPlayer* CuePlayer::output() {
  if (!output_) {
    output_ = maker_();
    // A failed make leaves output_ empty, so play returns false and the next play tries again.
    if (!output_) return nullptr;
    output_->setVolume(volume_);
    output_->setCompletedHandler([this] { emit completed(); });
  }
  return output_.get();
}

bool CuePlayer::play(const QByteArray& wav) {
  SoundPlayer* out = output();
  return out && out->play(wav);
}

void CuePlayer::stop() {
  if (output_) output_->stop();
}

bool CuePlayer::playing() const {
  return output_ && output_->playing();
}

}  // namespace qorvel
