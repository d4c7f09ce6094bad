// LiveKit's engine: what making the media engine costs at start-up (nothing is loaded), what the
// first load costs (at the first voice join), and the CPU and resident memory of a voice
// session's audio in a local loop: one microphone track fed in real time through WebRTC's
// processing, and four received streams mixed for playout, for 10 seconds. The baseline is the
// same process idling for the same time before the engine is loaded.
#include "platform/livekit/engine/audio_io.h"
#include "platform/livekit/engine/engine_factory.h"
#include "platform/livekit/engine/ffi_audio.h"
#include "platform/livekit/engine/ffi_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

using namespace qorvel::livekit;

namespace {

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double rssMiB() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
  return 0;
}

// Runs the event loop for ms and returns CPU seconds per second meanwhile.
double cpuPerSecond(int ms) {
  const double cpu0 = cpuSeconds();
  QElapsedTimer t;
  t.start();
  QTimer::singleShot(ms, qApp, &QCoreApplication::quit);
  QCoreApplication::exec();
  return (cpuSeconds() - cpu0) / (t.nsecsElapsed() / 1e9);
}

// Pushes a 10 ms frame of a sine into the source every 10 ms, as a microphone does.
class Feeder {
 public:
  Feeder(NativeAudioSource& source, double frequency, NativeAudioProcessing* apm = nullptr)
      : thread_([this, &source, frequency, apm] {
          std::vector<qint16> frame(kFrameSamples);
          const auto start = std::chrono::steady_clock::now();
          for (long f = 0; !stop_; ++f) {
            for (int i = 0; i < kFrameSamples; ++i)
              frame[i] = qint16(8000 * std::sin(2 * std::numbers::pi * frequency *
                                                (f * kFrameSamples + i) / kSampleRate));
            if (apm) apm->processCapture(frame.data(), kFrameSamples, kSampleRate, 1);
            source.push(frame.data(), kFrameSamples);
            std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * (f + 1)));
          }
        }) {}
  ~Feeder() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;

  QElapsedTimer t;
  t.start();
  auto engine = createLiveKitEngine();
  const double createUs = t.nsecsElapsed() / 1e3;
  const double rssBefore = rssMiB();
  const double idleCpu = cpuPerSecond(seconds * 1000);

  t.restart();
  auto client = FfiClient::load();
  const double loadMs = t.nsecsElapsed() / 1e6;
  const double rssLoaded = rssMiB();

  // The microphone: processed 10 ms frames into a source with a track on it.
  auto echo = std::make_shared<EchoReference>();
  NativeAudioProcessing apm(client, true, true, false, true);
  echo->setProcessing(&apm);
  NativeAudioSource mic(client, kSampleRate, 1);
  NativeLocalAudioTrack micTrack(client, mic, QStringLiteral("microphone"));

  // Four received streams, mixed for playout; a thread pulls the mix every 10 ms as a sound
  // card would, and the mix feeds the echo canceller.
  AudioPlayout playout(echo);
  playout.setOutputDevice(QStringLiteral("none"));  // no sound server needed
  std::vector<std::unique_ptr<NativeAudioSource>> remoteSources;
  std::vector<std::unique_ptr<NativeLocalAudioTrack>> remoteTracks;
  std::vector<std::unique_ptr<NativeAudioStream>> streams;
  std::vector<std::unique_ptr<Feeder>> feeders;
  std::atomic<long> framesReceived{0};
  for (int i = 0; i < 4; ++i) {
    remoteSources.push_back(std::make_unique<NativeAudioSource>(client, kSampleRate, 1));
    remoteTracks.push_back(std::make_unique<NativeLocalAudioTrack>(
        client, *remoteSources.back(), QStringLiteral("remote-%1").arg(i)));
    const int channel = playout.addChannel();
    playout.setChannelVolume(channel, 0.8);
    streams.push_back(std::make_unique<NativeAudioStream>(
        client, remoteTracks.back()->handle->id(), kSampleRate, 1,
        [&playout, &framesReceived, channel](const qint16* s, int n, int ch, int) {
          playout.push(channel, s, n, ch);
          framesReceived.fetch_add(1);
        }));
  }
  std::atomic<bool> stopPull{false};
  std::thread puller([&] {
    std::vector<qint16> out(kFrameSamples);
    const auto start = std::chrono::steady_clock::now();
    for (long f = 0; !stopPull; ++f) {
      playout.mix(out.data(), kFrameSamples);
      std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * (f + 1)));
    }
  });
  feeders.push_back(std::make_unique<Feeder>(mic, 440, &apm));
  for (int i = 0; i < 4; ++i) feeders.push_back(std::make_unique<Feeder>(*remoteSources[i], 300 + 100 * i));

  cpuPerSecond(1000);  // settle
  const long frames0 = framesReceived.load();
  const double loopCpu = cpuPerSecond(seconds * 1000);
  const double framesPerSecond = double(framesReceived.load() - frames0) / seconds;
  const double rssLoop = rssMiB();

  feeders.clear();
  stopPull = true;
  puller.join();
  echo->setProcessing(nullptr);
  streams.clear();

  std::printf("media engine made (nothing loaded):   %8.1f us\n", createUs);
  std::printf("engine load at first join:            %8.1f ms   (%s)\n", loadMs,
              qPrintable(client->enginePath().section(QLatin1Char('/'), -1)));
  std::printf("resident memory before load:          %8.1f MiB\n", rssBefore);
  std::printf("resident memory after load:           %8.1f MiB\n", rssLoaded);
  std::printf("resident memory, mic + 4 streams:     %8.1f MiB\n", rssLoop);
  std::printf("CPU idle before load (baseline):      %8.3f s/s\n", idleCpu);
  std::printf("CPU, mic + 4 streams, %2d s:           %8.3f s/s  (%.0f frames/s received, 400 expected)\n",
              seconds, loopCpu, framesPerSecond);
  return 0;
}
