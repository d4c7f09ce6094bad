#pragma once

#include <QByteArray>

#include <functional>

namespace qorvel {

// Plays short WAV sounds on the default output, one at a time: a new sound cuts the one that
// is still sounding. Made by the media module (media_module.h); used on the thread that made it.
class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // 0..1, applied to the sound that plays and every later one.
  virtual void setVolume(double volume) = 0;
  // False when the bytes are no readable WAV or there is no output device.
  virtual bool play(const QByteArray& wav) = 0;
  virtual void stop() = 0;
  virtual bool playing() const = 0;
  // Called when a sound played to its end (a cut one does not complete).
  virtual void setCompletedHandler(std::function<void()> handler) = 0;
};

}  // namespace qorvel
