#pragma once

#include "host/channels/host_event_log.h"
#include "host/channels/sidetone_monitor.h"

#include <QAudioDevice>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

class QThread;

namespace qorvel::host {

// How long a start waits for the monitor to run: polls of the worker's state, interval apart.
struct SidetoneStartWait {
  int polls = 100;
  std::chrono::milliseconds interval{20};
};

// Plays the chosen microphone on the chosen output through Qt Multimedia: a worker thread
// reads the input, mixes it to mono, scales it by the volume, converts it to the output's rate
// and writes it to the output with low delay. Start, volume and stop come from the main thread.
class QtSidetoneMonitor final : public SidetoneMonitor {
 public:
  enum State { kStopped = 0, kRunning = 1, kFailed = -1 };  // kStopped also while starting

  // The process's one monitor; stopped (and its thread joined) at the latest at exit.
  static QtSidetoneMonitor& instance();

  explicit QtSidetoneMonitor(SidetoneStartWait wait = {});
  ~QtSidetoneMonitor() override;
  QtSidetoneMonitor(const QtSidetoneMonitor&) = delete;
  QtSidetoneMonitor& operator=(const QtSidetoneMonitor&) = delete;

  void setEventLog(HostEventLog log);

  QCoro::Task<bool> start(QString inputDeviceId, QString outputDeviceId, double volume) override;
  // Clamped to 0..1; a running monitor uses it from its next captured block.
  void setVolume(double volume) override;
  void stop() override;

  State state() const { return State(state_.load()); }
  float volume() const { return volume_.load(); }
  bool hasWorker() const { return thread_ != nullptr; }

 private:
  void joinWorker();
  void threadMain(const QAudioDevice& input, const QAudioDevice& output);
  void run(const QAudioDevice& input, const QAudioDevice& output);
  void logEvent(const QString& line);

  SidetoneStartWait wait_;
  std::mutex logMutex_;
  HostEventLog log_;
  std::atomic<bool> stopRequested_{false};
  std::atomic<float> volume_{0.35f};
  std::atomic<int> state_{kStopped};
  std::unique_ptr<QThread> thread_;
  quint64 starts_ = 0;  // a waiting start gives up when a later start or stop comes
};

}  // namespace qorvel::host
