// The realtime path of a text channel, from a frame's text to the controller's new state,
// in a channel of 500, 5,000 and 50,000 loaded messages: the whole path and each step,
// against the same upsert into a std::vector with a hash index, measured in the same run.
// Also: allocations per event, bytes per loaded message, and prepending a page of 50.
//
// Prints a Markdown table. Run from build/bench/: ./bench_merge
#include "core/api/api_providers.h"
#include "core/auth/auth_controller.h"
#include "core/models/chat_message_reader.h"
#include "features/chat/message_list_model.h"
#include "features/chat/message_store.h"
#include "features/chat/text_channel_controller.h"
#include "platform/pusher/pusher_frame.h"

#include <QCoreApplication>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// ---- allocation counting: every malloc of the process passes here ----------

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
}

namespace {
std::size_t gAllocations = 0;
long long gLiveBytes = 0;
}  // namespace

extern "C" void* malloc(size_t size) {
  void* p = __libc_malloc(size);
  if (p) {
    ++gAllocations;
    gLiveBytes += (long long)malloc_usable_size(p);
  }
  return p;
}
extern "C" void* calloc(size_t count, size_t size) {
  void* p = __libc_calloc(count, size);
  if (p) {
    ++gAllocations;
    gLiveBytes += (long long)malloc_usable_size(p);
  }
  return p;
}
extern "C" void* realloc(void* old, size_t size) {
  if (old) gLiveBytes -= (long long)malloc_usable_size(old);
  void* p = __libc_realloc(old, size);
  if (p) {
    ++gAllocations;
    gLiveBytes += (long long)malloc_usable_size(p);
  }
  return p;
}
extern "C" void free(void* p) {
  if (p) gLiveBytes -= (long long)malloc_usable_size(p);
  __libc_free(p);
}

namespace {

using qorvel::ChatMessage;
using qorvel::Json;
using Clock = std::chrono::steady_clock;

// Set from the command line: --events N --rounds N --lengths 500,5000 (a profiler run
// takes fewer).
int gEvents = 20000;
int gRounds = 5;
std::vector<int> gLengths{500, 5000, 50000};

// A message as the server sends it (about 350 bytes of JSON).
Json messageJson(int id, const std::string& clientId) {
  const int author = id % 7;
  return Json{{"id", 100000 + id},
              {"channel_id", 7},
              {"author",
               {{"id", 40 + author},
                {"nickname", "用户" + std::to_string(author)},
                {"avatar_url", "https://cdn.example/a/" + std::to_string(author) + ".png"}}},
              {"body", "这是第 " + std::to_string(id) + " 条消息，带一点长度的正文 hello world"},
              {"created_at", "2026-12-15T10:" + std::to_string(10 + id % 50) + ":00Z"},
              {"client_id", clientId},
              {"reactions", Json::array()},
              {"reply_to", nullptr},
              {"image", nullptr},
              {"edited_at", nullptr},
              {"pinned_at", nullptr}};
}

std::string uuid(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "6f1c2a9e-3b4d-4e5f-8a7b-%012d", n);
  return text;
}

// The socket text of one event: the data is JSON text inside the frame.
QString frameText(const char* event, const Json& message) {
  const Json frame{{"event", event},
                   {"channel", "private-channels.7"},
                   {"data", Json{{"message", message}}.dump()}};
  return QString::fromStdString(frame.dump());
}

// Events into a channel of `length`: per four, two edits of loaded messages (by id),
// one new message from this client, then its stored copy under the server's id (by
// client id).
std::vector<QString> eventFrames(int length) {
  std::vector<QString> frames;
  frames.reserve(std::size_t(gEvents));
  for (int i = 0; i < gEvents; ++i) {
    const int known = int((i * 7919LL) % length);
    switch (i % 4) {
      case 0:
      case 1: frames.push_back(frameText("message.updated", messageJson(known, uuid(known)))); break;
      case 2: frames.push_back(frameText("message.sent", messageJson(length + i, uuid(length + i)))); break;
      default: frames.push_back(frameText("message.sent", messageJson(length + i + 5000000, uuid(length + i - 1)))); break;
    }
  }
  return frames;
}

// Signed in without restoring anything: the benchmark talks to no server.
class Offline : public qorvel::AuthController {
 public:
  qorvel::AuthState build() override { return {}; }
};

struct Loaded {
  qorvel::state::Container container{
      {qorvel::authProvider.overrideWith([] { return std::make_unique<Offline>(); })}};
  qorvel::TextChannelController* controller = nullptr;
  long long bytes = 0;

  explicit Loaded(int length) {
    controller = &container.notifier(qorvel::textChannelProvider);
    qorvel::Channel channel;
    channel.id = "7";
    qorvel::TextChannelState fresh;
    fresh.channel = std::make_shared<const qorvel::Channel>(channel);
    controller->setState(fresh);
    std::vector<QString> frames;
    frames.reserve(std::size_t(length));
    for (int i = 0; i < length; ++i) frames.push_back(frameText("message.sent", messageJson(i, uuid(i))));
    const long long before = gLiveBytes;
    for (const QString& text : frames) {
      const auto frame = qorvel::pusher::parseFrame(text);
      controller->applyRealtimeEvent(frame->event, frame->data);
    }
    bytes = gLiveBytes - before;
  }
};

// The baseline: a vector of messages with hash indexes by id and by client id.
struct Baseline {
  std::vector<ChatMessage> rows;
  std::unordered_map<QString, std::size_t> byId;
  std::unordered_map<QString, std::size_t> byClientId;

  void upsert(ChatMessage m) {
    std::size_t row = 0;
    if (const auto found = byId.find(m.id); found != byId.end()) {
      row = found->second;
    } else if (const auto byClient = m.clientId ? byClientId.find(*m.clientId) : byClientId.end();
               byClient != byClientId.end()) {
      row = byClient->second;
      byId.erase(rows[row].id);
      byId.emplace(m.id, row);
    } else {
      row = rows.size();
      byId.emplace(m.id, row);
      if (m.clientId) byClientId.emplace(*m.clientId, row);
      rows.push_back(std::move(m));
      return;
    }
    m.pending = m.failed = false;
    rows[row] = std::move(m);
  }

  // Older messages go in front: every row moves and every stored position changes.
  void prepend(const QList<ChatMessage>& older) {
    rows.insert(rows.begin(), older.begin(), older.end());
    byId.clear();
    byClientId.clear();
    for (std::size_t row = 0; row < rows.size(); ++row) {
      byId.emplace(rows[row].id, row);
      if (rows[row].clientId) byClientId.emplace(*rows[row].clientId, row);
    }
  }
};

// The former reading: the data's document, then the record read from it.
ChatMessage readDocument(const qorvel::pusher::Frame& frame) {
  return ChatMessage::fromJson(frame.data.json().at("message"));
}

ChatMessage read(const qorvel::pusher::Frame& frame) {
  ChatMessage m;
  qorvel::readEventMessage(frame.data.text, m);
  return m;
}

struct Figure {
  double microseconds = 0;
  double allocations = 0;
};

// Runs `body` over every event `gRounds` times on fresh state; reports the median round
// (the machine may be shared: the median stands for the typical round).
Figure measure(const std::function<std::function<void(int)>()>& prepare) {
  std::vector<Figure> rounds;
  for (int round = 0; round < gRounds; ++round) {
    const std::function<void(int)> body = prepare();
    const std::size_t allocations = gAllocations;
    const auto start = Clock::now();
    for (int i = 0; i < gEvents; ++i) body(i);
    const auto end = Clock::now();
    rounds.push_back({std::chrono::duration<double, std::micro>(end - start).count() / gEvents,
                      double(gAllocations - allocations) / gEvents});
  }
  std::sort(rounds.begin(), rounds.end(),
            [](const Figure& a, const Figure& b) { return a.microseconds < b.microseconds; });
  return rounds[rounds.size() / 2];
}

// The steps as functions of their own, so that a profiler's counts per call are the
// figures per event (valgrind --tool=callgrind, then callgrind_annotate --inclusive=yes).
// One frame kept across events, as the socket client keeps one.
qorvel::pusher::Frame gFrame;

[[gnu::noinline]] void stepFrame(const QString& text) {
  qorvel::pusher::parseFrame(text, gFrame);
  asm volatile("" ::"r"(&gFrame) : "memory");
}
[[gnu::noinline]] void stepRead(const qorvel::pusher::Frame& frame) {
  ChatMessage m = read(frame);
  asm volatile("" ::"r"(&m) : "memory");
}
[[gnu::noinline]] void stepReadDocument(const qorvel::pusher::Frame& frame) {
  ChatMessage m = readDocument(frame);
  asm volatile("" ::"r"(&m) : "memory");
}
// The merge takes its message as the reader hands it over: moved in, not copied.
[[gnu::noinline]] void stepMerge(qorvel::TextChannelController& c, const QString& name, ChatMessage&& m) {
  c.applyRealtimeMessage(name, std::move(m));
}
[[gnu::noinline]] void stepWhole(qorvel::TextChannelController& c, const QString& text) {
  qorvel::pusher::parseFrame(text, gFrame);
  c.applyRealtimeEvent(gFrame.event, gFrame.data);
}
[[gnu::noinline]] void stepBaselineMerge(Baseline& b, ChatMessage&& m) {
  b.upsert(std::move(m));
}
[[gnu::noinline]] void stepBaselineWhole(Baseline& b, const QString& text) {
  qorvel::pusher::parseFrame(text, gFrame);
  b.upsert(read(gFrame));
}

// The same for two bodies, their rounds taking turns, so that both see the same moments
// of a shared machine.
std::pair<Figure, Figure> measureInterleaved(
    const std::function<std::function<void(int)>()>& prepareA,
    const std::function<std::function<void(int)>()>& prepareB) {
  std::vector<Figure> a;
  std::vector<Figure> b;
  const auto once = [](const std::function<std::function<void(int)>()>& prepare) {
    const std::function<void(int)> body = prepare();
    const std::size_t allocations = gAllocations;
    const auto start = Clock::now();
    for (int i = 0; i < gEvents; ++i) body(i);
    const auto end = Clock::now();
    return Figure{std::chrono::duration<double, std::micro>(end - start).count() / gEvents,
                  double(gAllocations - allocations) / gEvents};
  };
  for (int round = 0; round < gRounds; ++round) {
    a.push_back(once(prepareA));
    b.push_back(once(prepareB));
  }
  const auto median = [](std::vector<Figure>& rounds) {
    std::sort(rounds.begin(), rounds.end(),
              [](const Figure& x, const Figure& y) { return x.microseconds < y.microseconds; });
    return rounds[rounds.size() / 2];
  };
  return {median(a), median(b)};
}

void printRow(const char* step, const Figure& f) {
  std::printf("| %s | %.2f µs | %.1f |", step, f.microseconds, f.allocations);
}

void loadBaseline(Baseline& baseline, int length, long long* bytes) {
  std::vector<QString> frames;
  frames.reserve(std::size_t(length));
  for (int i = 0; i < length; ++i) frames.push_back(frameText("message.sent", messageJson(i, uuid(i))));
  const long long before = gLiveBytes;
  for (const QString& text : frames) baseline.upsert(read(*qorvel::pusher::parseFrame(text)));
  if (bytes) *bytes = gLiveBytes - before;
}

void runLength(int length) {
  const std::vector<QString> frames = eventFrames(length);
  std::vector<qorvel::pusher::Frame> parsed;
  std::vector<ChatMessage> messages;
  for (const QString& text : frames) {
    parsed.push_back(*qorvel::pusher::parseFrame(text));
    messages.push_back(read(parsed.back()));
  }

  const Figure frame = measure([&] { return [&](int i) { stepFrame(frames[std::size_t(i)]); }; });
  const Figure reader = measure([&] { return [&](int i) { stepRead(parsed[std::size_t(i)]); }; });
  const Figure documentReader =
      measure([&] { return [&](int i) { stepReadDocument(parsed[std::size_t(i)]); }; });
  std::unique_ptr<Loaded> loaded;
  std::unique_ptr<qorvel::MessageListModel> model;
  std::unique_ptr<Baseline> baseline;
  long long bytes = 0;
  long long baselineBytes = 0;
  int finalSize = 0;
  const auto fresh = [&](bool withModel) {
    model.reset();
    loaded.reset();
    loaded = std::make_unique<Loaded>(length);
    bytes = loaded->bytes;
    if (withModel) model = std::make_unique<qorvel::MessageListModel>(loaded->controller->messageStore());
  };
  const auto freshBaseline = [&] {
    baseline.reset();
    baseline = std::make_unique<Baseline>();
    loadBaseline(*baseline, length, &baselineBytes);
  };
  // Each round merges its own copies of the messages, made before the clock starts.
  std::vector<ChatMessage> round;
  const auto mergeAgainstBaseline = [&](bool withModel) {
    return measureInterleaved(
        [&, withModel] {
          fresh(withModel);
          round = messages;
          return [&](int i) {
            stepMerge(*loaded->controller, parsed[std::size_t(i)].event, std::move(round[std::size_t(i)]));
          };
        },
        [&] {
          freshBaseline();
          round = messages;
          return [&](int i) { stepBaselineMerge(*baseline, std::move(round[std::size_t(i)])); };
        });
  };
  const auto [merge, baseMerge] = mergeAgainstBaseline(false);
  const auto [followed, baseMerge2] = mergeAgainstBaseline(true);
  const auto [whole, baseWhole] = measureInterleaved(
      [&] {
        fresh(false);
        return [&](int i) { stepWhole(*loaded->controller, frames[std::size_t(i)]); };
      },
      [&] {
        freshBaseline();
        return [&](int i) { stepBaselineWhole(*baseline, frames[std::size_t(i)]); };
      });
  finalSize = loaded->controller->state().messages.size();
  model.reset();
  loaded.reset();
  baseline.reset();

  std::printf("\n### %d loaded messages (%d after the events)\n\n", length, finalSize);
  std::printf("| step | per event | allocations | baseline per event | baseline allocations |\n");
  std::printf("|---|---|---|---|---|\n");
  const auto line = [](const char* step, const Figure& f, const Figure* base) {
    printRow(step, f);
    if (base) {
      std::printf(" %.2f µs | %.1f |\n", base->microseconds, base->allocations);
    } else {
      std::printf(" (same) | (same) |\n");
    }
  };
  line("frame text to frame (one pass; data kept as text)", frame, nullptr);
  line("message read from the data text", reader, nullptr);
  line("(former) data document, then `ChatMessage::fromJson`", documentReader, nullptr);
  line("merge into the list and publish the state", merge, &baseMerge);
  line("the same, the screen's model following the changes", followed, &baseMerge2);
  line("whole path: frame text to new state", whole, &baseWhole);
  std::printf("\nbytes per loaded message: %lld (baseline vector and hash: %lld); frame JSON %d B\n",
              bytes / length, baselineBytes / length,
              int(frames[0].toUtf8().size()));
}

// A page of 50 older messages into a list of `length`, as paging back does it: the page's
// known ids left out, the rest put in front (the screen's model following, when `withModel`).
// The pages are made before the clock starts; each has ids of its own.
Figure prependPages(int length, bool withModel, bool baseline) {
  constexpr int kPages = 100;
  QList<ChatMessage> loadedMessages;
  for (int i = 0; i < length; ++i) {
    loadedMessages.append(ChatMessage::fromJson(messageJson(1000000 + i, uuid(1000000 + i))));
  }
  std::vector<QList<ChatMessage>> pages(kPages);
  for (int p = 0; p < kPages; ++p) {
    for (int i = 0; i < 50; ++i) {
      const int id = p * 50 + i;
      pages[std::size_t(p)].append(ChatMessage::fromJson(messageJson(id, uuid(id))));
    }
  }
  auto store = std::make_shared<qorvel::MessageStore>();
  Baseline vector;
  std::unique_ptr<qorvel::MessageListModel> model;
  if (baseline) {
    for (const ChatMessage& m : loadedMessages) vector.upsert(m);
  } else {
    store->assign(loadedMessages);
    if (withModel) model = std::make_unique<qorvel::MessageListModel>(*store);
  }
  const std::size_t allocations = gAllocations;
  const auto start = Clock::now();
  // Newest page first, as paging back asks for them.
  for (int p = kPages - 1; p >= 0; --p) {
    const QList<ChatMessage>& page = pages[std::size_t(p)];
    if (baseline) {
      QList<ChatMessage> kept;
      for (const ChatMessage& m : page) {
        if (!vector.byId.contains(m.id)) kept.append(m);
      }
      vector.prepend(kept);
    } else {
      QList<ChatMessage> kept;
      for (const ChatMessage& m : page) {
        if (!store->containsId(m.id)) kept.append(m);
      }
      store->prepend(kept);
    }
  }
  const auto end = Clock::now();
  return {std::chrono::duration<double, std::micro>(end - start).count() / kPages,
          double(gAllocations - allocations) / kPages};
}

void runPrepend(int length) {
  const Figure plain = prependPages(length, false, false);
  const Figure followed = prependPages(length, true, false);
  const Figure base = prependPages(length, false, true);
  std::printf("| %d | %.1f µs | %.1f | %.1f µs | %.1f | %.1f µs | %.1f |\n", length, plain.microseconds,
              plain.allocations, followed.microseconds, followed.allocations, base.microseconds,
              base.allocations);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--events") gEvents = std::max(1, std::atoi(argv[i + 1]));
    if (option == "--rounds") gRounds = std::max(1, std::atoi(argv[i + 1]));
    if (option == "--lengths") {
      gLengths.clear();
      for (const QString& part : QString::fromUtf8(argv[i + 1]).split(QLatin1Char(','))) {
        gLengths.push_back(part.toInt());
      }
    }
  }
  std::printf("## Realtime path of a text channel (%d events per round, median of %d rounds)\n",
              gEvents, gRounds);
  for (int length : gLengths) runLength(length);
  std::printf("\n### Prepending a page of 50 older messages (100 pages in turn; known ids left out)\n\n");
  std::printf("| loaded | per page | allocations | with the screen's model | allocations |"
              " baseline per page | baseline allocations |\n|---|---|---|---|---|---|---|\n");
  for (int length : gLengths) runPrepend(length);
  return 0;
}
