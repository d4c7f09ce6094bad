// The text channel screen over a channel of 5,000 loaded messages: the first paint, one
// prepend of an older page of 50, the frame time while scrolling, and resident memory
// per 1,000 messages. Served by the loopback server the tests use; offscreen.
//
// Run from build/bench/: QT_QPA_PLATFORM=offscreen ./bench_text_channel_screen
#include "core/api/api_providers.h"
#include "core/auth/auth_controller.h"
#include "features/channels/channels_provider.h"
#include "features/chat/message_list_model.h"
#include "features/chat/message_list_view.h"
#include "features/chat/message_row_delegate.h"
#include "features/chat/text_channel_controller.h"
#include "features/chat/text_channel_screen.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_http_server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

using qorvel::Json;
using qorvel::test::FakeHttpServer;
using qorvel::test::ScriptedReply;

constexpr int kLoaded = 5000;
constexpr int kPage = 50;

Json messageJson(int id) {
  const int author = id % 7;
  Json m{{"id", 100000 + id},
         {"channel_id", "c1"},
         {"author", {{"id", 40 + author}, {"nickname", "用户" + std::to_string(author)}}},
         {"body", "这是第 " + std::to_string(id) + " 条消息，带一点长度的正文 hello world"},
         {"created_at", "2026-12-15T10:" + std::to_string(10 + id % 50) + ":00Z"},
         {"client_id", "6f1c2a9e-3b4d-4e5f-8a7b-" + std::to_string(100000000000 + id)}};
  if (id % 9 == 0) m["body"] = std::string(m["body"]) + "，再多写一些字让它折成两行或者三行，看看测量是否按行缓存。";
  if (id % 5 == 0) m["reactions"] = Json::array({{{"emoji", "👍"}, {"count", id % 4 + 1}, {"me", id % 2 == 0}}});
  if (id % 7 == 0) m["reply_to"] = {{"id", 100000 + id - 1}, {"body", "被引用的消息"}, {"author_name", "Ann"}};
  return m;
}

// Newest first, as the server sends them; ids from..to-1.
Json page(int from, int to, std::optional<std::string> cursor) {
  Json data = Json::array();
  for (int i = to - 1; i >= from; --i) data.push_back(messageJson(i));
  Json body{{"data", data}};
  if (cursor) body["next_cursor"] = *cursor;
  return body;
}

long residentKb() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

class SignedIn : public qorvel::AuthController {
 public:
  qorvel::AuthState build() override {
    qorvel::AuthState s;
    s.status = qorvel::AuthStatus::signedIn;
    return s;
  }
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  FakeHttpServer http;
  // No bearer token: the screen opens the channel but makes no realtime subscription.
  qorvel::state::Container container({
      qorvel::apiClientProvider.overrideWith([&](qorvel::state::Ref&) {
        return std::make_shared<qorvel::ApiClient>([] { return std::optional<QString>(); },
                                                   [](const QString&) {},
                                                   http.url("/api/v1").toString());
      }),
      qorvel::authProvider.overrideWith([] { return std::make_unique<SignedIn>(); }),
      qorvel::channelsProvider.overrideWith(
          [](qorvel::state::Ref) -> QCoro::Task<QList<qorvel::Channel>> { co_return {}; }),
  });
  http.on("GET", "/api/v1/channels/c1/messages/pinned", ScriptedReply::json({{"data", Json::array()}}));
  http.on("PUT", "/api/v1/channels/c1/read", ScriptedReply::empty());
  // The first page holds the 5,000 newest messages, so the screen opens over all of them.
  const int oldest = 1000000;
  http.on("GET", "/api/v1/channels/c1/messages",
          ScriptedReply::json(page(oldest, oldest + kLoaded, "older-1")));
  qorvel::Channel channel;
  channel.id = "c1";
  channel.type = "text";
  channel.name = "闲聊";
  auto& controller = container.notifier(qorvel::textChannelProvider);

  const long rssBefore = residentKb();
  qorvel::TextChannelScreen screen(container, channel);
  screen.resize(900, 1000);
  screen.show();
  QTest::qWait(20);
  // Wait until the page is in, then time what the screen does with it.
  while (!(controller.state().channel && !controller.state().loading)) QTest::qWait(1);
  qorvel::MessageListView* list = screen.messageList();
  QElapsedTimer clock;
  clock.start();
  list->ensureLayout();
  screen.repaint();
  const double firstPaintMs = clock.nsecsElapsed() / 1e6;
  const int firstMeasures = list->rowDelegate()->measureCount();
  QTest::qWait(300);  // rows finish coming in
  const long rssLoaded = residentKb();

  // Prepending pages of 50 older messages while near the top.
  std::vector<double> prepends;
  std::vector<int> measured;
  for (int p = 1; p <= 10; ++p) {
    const int to = oldest - (p - 1) * kPage;
    http.on("GET", "/api/v1/channels/c1/messages",
            ScriptedReply::json(page(to - kPage, to, "older-" + std::to_string(p + 1))));
    list->jumpTo(list->maxOffset() / 2);
    double started = 0;
    const int before = list->rowDelegate()->measureCount();
    auto connection = QObject::connect(list->messageModel(), &QAbstractItemModel::rowsAboutToBeInserted,
                                       [&] { started = clock.nsecsElapsed() / 1e6; });
    qorvel::testing::awaitTask(controller.loadOlder());
    list->ensureLayout();
    list->viewport()->repaint();
    prepends.push_back(clock.nsecsElapsed() / 1e6 - started);
    measured.push_back(list->rowDelegate()->measureCount() - before);
    QObject::disconnect(connection);
  }

  // Scrolling: one frame per 120 px step, painted at once.
  std::vector<double> frames;
  list->jumpTo(0);
  QTest::qWait(300);
  for (int step = 0; step < 400 && list->offset() < list->maxOffset(); ++step) {
    const qint64 start = clock.nsecsElapsed();
    list->verticalScrollBar()->setValue(list->offset() + 120);
    list->viewport()->repaint();
    frames.push_back((clock.nsecsElapsed() - start) / 1e6);
  }
  std::sort(frames.begin(), frames.end());
  std::sort(prepends.begin(), prepends.end());
  double frameSum = 0;
  for (double f : frames) frameSum += f;
  const int rows = list->messageModel()->rowCount();

  std::printf("## Text channel screen, %d loaded messages (%d after the prepends), 900 x 1000 offscreen\n\n",
              kLoaded, rows);
  std::printf("| figure | value |\n|---|---|\n");
  std::printf("| first paint after the first page is in (layout of every row, then paint) | %.1f ms, %d rows measured |\n",
              firstPaintMs, firstMeasures);
  std::printf("| one prepend of 50 (model insert, layout, place kept, paint), median of %zu | %.2f ms |\n",
              prepends.size(), prepends[prepends.size() / 2]);
  std::printf("| rows measured per prepend | %d (the page only) |\n",
              *std::max_element(measured.begin(), measured.end()));
  std::printf("| frame while scrolling, mean / 95th percentile of %zu | %.2f / %.2f ms |\n", frames.size(),
              frameSum / double(frames.size()), frames[std::size_t(double(frames.size()) * 0.95)]);
  std::printf("| resident memory per 1,000 loaded messages (screen, model, store, page JSON) | %.0f kB |\n",
              double(rssLoaded - rssBefore) / (kLoaded / 1000.0));
  return 0;
}
