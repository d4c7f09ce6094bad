// The voice room's frequent work for a room of N members: the 150 ms speaking
// refresh (nothing moved, and one level moved) and the full room sync that
// every room change runs. Baseline: the same work for a room with the local
// user alone, measured in the same run. CPU share = time per call / 150 ms.
#include "core/api/api_providers.h"
#include "core/preferences/user_preferences_controller.h"
#include "features/room/media_engine_provider.h"
#include "features/room/voice_host.h"
#include "features/room/voice_room_controller.h"
#include "platform/livekit/simulated/simulated_engine.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_http_server.h"

#include <QApplication>
#include <QSettings>
#include <QSignalBlocker>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace qorvel;

// The host answers at once: the figures are the controller's own work.
class QuietHost : public VoiceHost {
 public:
  QuietHost() : VoiceHost(nullptr) {}
  // The sidetone calls finish at once without doing any work, so host time never enters the
  // figures.
  QCoro::Task<void> startSidetone(std::optional<QString>, std::optional<QString>, double) override {
    co_return;
  }
  QCoro::Task<void> stopSidetone() override { co_return; }
};

// Members are destroyed in reverse order of declaration. The container therefore goes before the
// engine, the preferences directory and the server that its overrides point at. members holds the
// remote participants for the room's lifetime.
struct Room {
  test::FakeHttpServer server;
  QTemporaryDir dir;
  std::shared_ptr<livekit::SimulatedEngine> engine = std::make_shared<livekit::SimulatedEngine>();
  std::unique_ptr<state::Container> container;
  VoiceRoomController* voice = nullptr;
  QList<std::shared_ptr<livekit::SimulatedRemoteParticipant>> members;

  // size counts the local user, so size 1 adds no remote member and size 25 adds 24.
  explicit Room(int size) {
    const QString base = server.origin() + "/api/v1";
    const QString settings = dir.filePath("prefs.ini");
    // The API client always returns the token "t", so requests go out signed in. Preferences are
    // stored in an ini file inside the temporary directory. The simulated engine and the quiet
    // host replace the real ones.
    container = std::make_unique<state::Container>(std::vector<state::Override>{
        apiClientProvider.overrideWith([base](state::Ref&) {
          return std::make_shared<ApiClient>([] { return std::optional<QString>("t"); },
                                             [](const QString&) {}, base);
        }),
        mediaEngineProvider.overrideWithValue(engine),
        voiceHostProvider.overrideWithValue(
            std::shared_ptr<VoiceHost>(std::make_shared<QuietHost>())),
        userPreferencesProvider.overrideWith([settings] {
          return std::make_unique<UserPreferencesController>(
              std::make_unique<QSettings>(settings, QSettings::IniFormat));
        }),
    });
    // These are the scripted replies for channel 7, the channel connected below: an empty message
    // page and a voice token.
    server.on("GET", "/api/v1/channels/7/messages",
              test::ScriptedReply::json({{"data", Json::array()}}));
    server.on("POST", "/api/v1/channels/7/voice-token",
              test::ScriptedReply::json({{"data", {{"url", "wss://lk"}, {"token", "t"}}}}));
    voice = &container->notifier(voiceRoomProvider);
    Channel channel;
    channel.id = "7";
    // awaitTask blocks until connect completes. Only after that is engine->lastRoom() read, to get
    // the room just joined.
    testing::awaitTask(voice->connect(channel));
    auto room = engine->lastRoom();
    for (int i = 1; i < size; ++i) {
      // Display names run opposite to identities: with size 25, user-1 is named 成员 24. The
      // metadata embeds the same index i.
      auto m = room->addRemoteParticipant(
          {.identity = QString("user-%1").arg(i),
           .name = QString("成员 %1").arg(size - i),
           .metadata =
               QString(
                   R"({"nickname":"昵称%1","avatar_url":"/api/v1/media/avatars/%1.png","community_role":"member"})")
                   .arg(i)});
      m->publishTrack(livekit::TrackKind::audio, livekit::TrackSource::microphone);
      // Levels are 0.21, 0.22, … so each member differs. Every third member (i % 3 == 0) is marked
      // speaking.
      m->setAudioLevel(0.2 + 0.01 * i, i % 3 == 0);
      members << m;
    }
    // One full sync after all members are added means every benchmark starts from an already
    // synced room.
    voice->_syncRoom();
  }
};

void BM_SpeakingRefreshQuiet(benchmark::State& state) {
  Room room(int(state.range(0)));
  // Nothing changes between calls, so this times the refresh when no level has moved.
  for (auto _ : state) room.voice->_syncRoomSpeakingOnly();
}

void BM_SpeakingRefreshMoving(benchmark::State& state) {
  Room room(int(state.range(0)));
  auto room_ = room.engine->lastRoom();
  int i = 0;
  for (auto _ : state) {
    // Pausing the timer excludes the level change, so only the refresh below is timed.
    state.PauseTiming();
    // One member's level moves beyond the step, without a room change event.
    if (!room.members.isEmpty()) {
      // Blocking the room's signals keeps the level change from raising a room change event. The
      // speaking refresh is then the only path that sees it.
      QSignalBlocker block(room_.get());
      room.members[i % room.members.size()]->setAudioLevel((i % 2) ? 0.3 : 0.9, true);
    }
    ++i;
    state.ResumeTiming();
    room.voice->_syncRoomSpeakingOnly();
  }
}

void BM_RoomSync(benchmark::State& state) {
  Room room(int(state.range(0)));
  // Each call reruns the full sync over an unchanged room.
  for (auto _ : state) room.voice->_syncRoom();
}

// Arg 1 is the baseline with the local user alone; 25 is the room measured against it.
BENCHMARK(BM_SpeakingRefreshQuiet)->Arg(1)->Arg(25);
BENCHMARK(BM_SpeakingRefreshMoving)->Arg(1)->Arg(25);
BENCHMARK(BM_RoomSync)->Arg(1)->Arg(25);

}  // namespace

int main(int argc, char** argv) {
  // The platform is set before QApplication is constructed, so the run needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Initialize removes the library's own flags from argc and argv before the benchmarks run.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
