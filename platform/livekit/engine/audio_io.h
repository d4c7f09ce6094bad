#pragma once

// Capture and playout through Qt Multimedia, each on a thread of its own. Captured audio is cut
// into 10 ms frames, run through WebRTC's processing, the process's capture post-processor (the
// host's gain) and the track's gain, and handed to the frame listeners (the engine's native source, visualisers, the level). Playout mixes the
// received streams with their own volumes and the output volume, and feeds what it plays to the
// echo canceller.

#include "platform/livekit/capture_processing.h"

#include <QAudioDevice>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QAudioSource;
class QAudioSink;
class QIODevice;

namespace qorvel::livekit {

class FfiClient;
class NativeAudioProcessing;

inline constexpr int kSampleRate = 48000;
inline constexpr int kFrameSamples = kSampleRate / 100;  // 10 ms

// Looks a device up by its id; the default device when id is empty; null when not found.
QAudioDevice findAudioInput(const QString& id);
QAudioDevice findAudioOutput(const QString& id);

// RMS of int16 samples on 0 to 1, where a full-scale sine reads about 0.7.
double rmsLevel(const qint16* samples, int count);

struct CaptureSettings {
  QString deviceId;  // empty: the selected or default input
  bool echoCancellation = true;
  bool noiseSuppression = true;
  bool autoGainControl = true;
  bool highPassFilter = false;
};

class MicrophoneCapture : public QObject {
  Q_OBJECT
 public:
  using FrameListener = std::function<void(const qint16* frame, int samples)>;

  // client may be null: then no WebRTC processing (the microphone test before any join).
  MicrophoneCapture(std::shared_ptr<FfiClient> client, std::shared_ptr<class EchoReference> echo);
  ~MicrophoneCapture() override;

  // Opens the device and starts capturing; returns an error text, empty on success.
  QString start(const CaptureSettings& settings);
  void stop();
  bool isRunning() const { return running_; }
  // Gain on WebRTC's 0 to 5 scale, applied after processing.
  void setGain(double gain) { gain_.store(gain); }
  double gain() const { return gain_.load(); }
  // Dropped frames are replaced by silence while muted (the device stays open).
  void setMuted(bool muted) { muted_.store(muted); }
  double level() const { return level_.load(); }

  int addListener(FrameListener listener);
  void removeListener(int id);

 private:
  void onReadyRead();
  std::shared_ptr<FfiClient> client_;
  std::shared_ptr<EchoReference> echo_;
  QThread thread_;
  QAudioSource* source_ = nullptr;  // lives on thread_
  QIODevice* io_ = nullptr;
  std::unique_ptr<NativeAudioProcessing> apm_;
  CapturePostProcessingStage postProcessing_;  // used on thread_ only, ended after it stops
  std::vector<qint16> pending_;
  bool running_ = false;
  std::atomic<double> gain_{1.0};
  std::atomic<bool> muted_{false};
  std::atomic<double> level_{0.0};
  std::mutex listenersMutex_;
  std::map<int, std::shared_ptr<FrameListener>> listeners_;
  int nextListener_ = 1;
};

// What playout sends to the speakers, for the echo canceller of the running capture.
class EchoReference {
 public:
  void setProcessing(NativeAudioProcessing* apm);
  // 10 ms frames of mono 48 kHz.
  void feed(qint16* frame, int samples);

 private:
  std::mutex mutex_;
  NativeAudioProcessing* apm_ = nullptr;
};

class AudioPlayout : public QObject {
  Q_OBJECT
 public:
  explicit AudioPlayout(std::shared_ptr<EchoReference> echo);
  ~AudioPlayout() override;

  // A channel per received track. push() runs on the engine's threads.
  int addChannel();
  void removeChannel(int id);
  void push(int id, const qint16* samples, int samplesPerChannel, int channels);
  void setChannelVolume(int id, double volume);  // WebRTC's 0 to 5
  double channelVolume(int id) const;
  double channelLevel(int id) const;
  void setChannelEnabled(int id, bool enabled);

  // Returns an error text, empty on success. Empty id: the system default.
  QString setOutputDevice(const QString& id);
  QString outputDeviceId() const;
  bool isPlaying() const;
  int channelCount() const;

  // Mixes up to samples mono samples into out (used by the sink; tests call it directly).
  void mix(qint16* out, int samples);

 private:
  struct Channel {
    std::vector<qint16> ring;  // mono, 48 kHz
    size_t read = 0;
    size_t size = 0;
    double volume = 1;
    bool enabled = true;
    double level = 0;
    size_t lowest = SIZE_MAX;  // the least queued after a pull since the last prune
    size_t sincePrune = 0;     // samples pushed since then
  };
  void ensureRunning();
  void stopSink();
  std::shared_ptr<EchoReference> echo_;
  QThread thread_;
  QAudioSink* sink_ = nullptr;  // lives on thread_
  QIODevice* pull_ = nullptr;
  QString deviceId_;
  mutable std::mutex mutex_;
  std::map<int, Channel> channels_;
  int nextChannel_ = 1;
  std::vector<qint16> echoPending_;
};

// Band magnitudes of the last samples, each 0 to 1 (a loud voice peaks near 1).
class BandAnalyzer {
 public:
  BandAnalyzer(int bands, bool centered, bool smooth);
  // Returns true when a new set of bands is ready (about every 20 ms).
  bool add(const qint16* samples, int count);
  std::vector<double> bands() const { return bands_; }

 private:
  int count_;
  bool centered_;
  bool smooth_;
  std::vector<float> window_;
  size_t filled_ = 0;
  int sinceLast_ = 0;
  std::vector<double> bands_;
};

}  // namespace qorvel::livekit
