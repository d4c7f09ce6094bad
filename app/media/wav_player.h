#pragma once

#include "core/media/sound_player.h"

#include <QAudioFormat>
#include <QBuffer>
#include <QByteArray>
#include <QObject>

#include <memory>
#include <optional>

class QAudioSink;

namespace qorvel {

// A RIFF/WAVE file's PCM samples and their format.
struct WavSound {
  QAudioFormat format;
  QByteArray samples;
};
// Reads integer PCM (8, 16 or 32 bits) or 32-bit float WAV data; none for
// anything else.
std::optional<WavSound> parseWav(const QByteArray& bytes);

// One player of short WAV sounds on the default output, through Qt Multimedia. A new sound
// cuts the one that is still sounding; the player keeps nothing between sounds.
class WavPlayer : public QObject, public SoundPlayer {
  Q_OBJECT

 public:
  explicit WavPlayer(QObject* parent = nullptr);
  ~WavPlayer() override;

  // 0..1, applied to every later sound.
  void setVolume(double volume) override;
  double volume() const { return volume_; }

  // False when the bytes are no readable WAV or there is no output device.
  bool play(const QByteArray& wav) override;
  void stop() override;
  bool playing() const override { return sink_ != nullptr; }
  void setCompletedHandler(std::function<void()> handler) override;

 signals:
  // A sound played to its end (a cut one does not complete).
  void completed();

 private:
  void _onStateChanged();

  double volume_ = 1.0;
  std::function<void()> completedHandler_;
  std::unique_ptr<QAudioSink> sink_;
  QBuffer buffer_;
  QByteArray samples_;
};

}  // namespace qorvel
