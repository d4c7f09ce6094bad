#pragma once

#include "platform/livekit/room.h"

#include <QCoroTask>
#include <QObject>

#include <memory>

namespace qorvel::livekit {

// Level bands of one local audio track, computed from what the track captures.
class AudioVisualizer : public QObject {
  Q_OBJECT
 public:
  virtual QCoro::Task<void> start() = 0;
  virtual QCoro::Task<void> stop() = 0;
  // Stops and lets go of the track; idempotent.
  virtual QCoro::Task<void> dispose() = 0;
  virtual bool isRunning() const = 0;
  virtual AudioVisualizerOptions options() const = 0;

 signals:
  // One value per band, each 0 to 1, about every 10 to 40 ms while running.
  void bandsChanged(const QList<double>& bands);
};

// The media client: makes rooms, stand-alone microphone tracks and visualisers, and lists the
// audio devices. One per process (or one per test).
class MediaEngine : public QObject {
  Q_OBJECT
 public:
  // Loads the engine when needed (the real one at the first call); throws LiveKitError
  // (engineUnavailable) when it cannot.
  virtual QCoro::Task<std::shared_ptr<Room>> createRoom(const RoomOptions& options) = 0;
  // A microphone track outside any room, not yet started.
  virtual QCoro::Task<std::shared_ptr<LocalAudioTrack>> createLocalAudioTrack(
      const AudioCaptureOptions& options) = 0;
  virtual std::shared_ptr<AudioVisualizer> createAudioVisualizer(
      const std::shared_ptr<LocalAudioTrack>& track, const AudioVisualizerOptions& options) = 0;

  virtual QCoro::Task<QList<MediaDevice>> audioInputDevices() = 0;
  virtual QCoro::Task<QList<MediaDevice>> audioOutputDevices() = 0;
  // The system's current default devices, when known.
  virtual std::optional<MediaDevice> defaultAudioInput() const = 0;
  virtual std::optional<MediaDevice> defaultAudioOutput() const = 0;

 signals:
  // A device came or went, or a default changed.
  void devicesChanged();
};

}  // namespace qorvel::livekit
