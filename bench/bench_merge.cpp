// Merges realtime events into a loaded channel through the text channel controller.
// Reported time is per event; compare the list lengths to see how it grows.
#include "features/chat/text_channel_controller.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

using qorvel::Json;

qorvel::Json message(int id, int clientId = -1) {
  Json m{{"id", "m" + std::to_string(id)},
         {"channel_id", "c1"},
         {"body", "message " + std::to_string(id)},
         {"created_at", "2026-01-02T03:04:05Z"}};
  if (clientId >= 0) m["client_id"] = "client-" + std::to_string(clientId);
  return m;
}

// A controller with `length` loaded messages, outside any server.
struct Loaded {
  qorvel::state::Container container;
  qorvel::TextChannelController* controller = nullptr;

  explicit Loaded(int length)
      : container({qorvel::textChannelProvider.overrideWith([] {
          qorvel::TextChannelController::Services services;
          services.api = [] { return std::shared_ptr<qorvel::ApiClient>(); };
          services.token = [] { return std::optional<QString>(); };
          services.user = [] { return std::optional<qorvel::AppUser>(); };
          return std::make_unique<qorvel::TextChannelController>(services);
        })}) {
    controller = &container.notifier(qorvel::textChannelProvider);
    qorvel::Channel channel;
    channel.id = "c1";
    // Load through the socket path: every event for an unknown id appends.
    qorvel::TextChannelState fresh;
    fresh.channel = channel;
    controller->setState(fresh);
    for (int i = 0; i < length; ++i) controller->_handleRealtimeEvent("message.sent", message(i));
  }
};

// 10,000 events into a channel of `length` messages: half update known ones
// (by id), a quarter confirm by client id, a quarter are new.
void BM_MergeEvents(benchmark::State& state) {
  const int length = int(state.range(0));
  constexpr int kEvents = 10000;
  std::vector<Json> events;
  events.reserve(kEvents);
  for (int i = 0; i < kEvents; ++i) {
    switch (i % 4) {
      case 0:
      case 1: events.push_back(message((i * 7919) % length)); break;
      case 2: events.push_back(message(length + i, i)); break;
      default: events.push_back(message(length + i)); break;
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    Loaded loaded(length);
    state.ResumeTiming();
    for (const Json& e : events) loaded.controller->_handleRealtimeEvent("message.updated", e);
    benchmark::DoNotOptimize(loaded.controller->state().messages.size());
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
  state.counters["per_event"] =
      benchmark::Counter(double(state.iterations() * kEvents),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MergeEvents)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
