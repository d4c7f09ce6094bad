#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

namespace qorvel {

class SoundPlayer;

// The player of short sounds the application owns. Its output comes from the media module,
// made at the first sound, so a run that plays nothing never loads Qt Multimedia.
class CuePlayer : public QObject {
  Q_OBJECT

 public:
  using OutputMaker = std::function<std::unique_ptr<SoundPlayer>()>;

  // Without a maker, the media module's player.
  explicit CuePlayer(QObject* parent = nullptr, OutputMaker maker = {});
  ~CuePlayer() override;

  // 0..1, applied to every later sound.
  void setVolume(double volume);
  double volume() const { return volume_; }

  // False when the bytes are no readable WAV, there is no output device or no player.
  bool play(const QByteArray& wav);
  void stop();
  bool playing() const;

 signals:
  // A sound played to its end (a cut one does not complete).
  void completed();

 private:
  SoundPlayer* output();

  OutputMaker maker_;
  double volume_ = 1.0;
  std::unique_ptr<SoundPlayer> output_;
};

}  // namespace qorvel
