#pragma once

// The simulated capturer's sessions: a thread each that paints and delivers frames, and the
// list of those running, through which a removed source ends them.

#include "platform/livekit/simulated/simulated_desktop_capturer.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace qorvel::livekit {

class SimulatedCaptureSession;

class SimulatedDesktopCapturer::Captures {
 public:
  void add(SimulatedCaptureSession* session);
  void remove(SimulatedCaptureSession* session);
  void endSource(const QString& sourceId, const QString& reason);
  int count() const;

 private:
  mutable std::mutex mutex_;
  QList<SimulatedCaptureSession*> sessions_;
};

class SimulatedCaptureSession : public CaptureSession {
 public:
  SimulatedCaptureSession(std::shared_ptr<SimulatedDesktopCapturer::Captures> captures,
                          const CaptureRequest& request,
                          std::function<void(const CaptureFrame&)> onFrame,
                          std::function<void(const QString& reason)> onEnded);
  ~SimulatedCaptureSession() override;

  QString sourceId() const { return request_.sourceId; }
  // Ends the capture from outside its thread: onEnded runs there with this reason.
  void end(const QString& reason);

 private:
  void run();

  std::shared_ptr<SimulatedDesktopCapturer::Captures> captures_;
  const CaptureRequest request_;
  std::function<void(const CaptureFrame&)> onFrame_;
  std::function<void(const QString&)> onEnded_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::optional<QString> endReason_;
  std::thread thread_;
};

}  // namespace qorvel::livekit
