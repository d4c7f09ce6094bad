// The text channel screen over a channel of 5,000 loaded messages: the first paint, one
// prepend of an older page of 50, the frame time while scrolling (beside a bare list view
// painting the same texts in the same fonts, drawn in the same run), a scroll through every
// row end to end, and memory per loaded message after the load and after that scroll.
// Served by the loopback server the tests use; offscreen.
//
// Run from build/bench/: QT_QPA_PLATFORM=offscreen ./bench_text_channel_screen
// Under a profiler, QORVEL_BENCH_STEPS=60 bounds every scroll to that many frames.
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

#include "design_system/theme/app_typography.h"

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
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

std::size_t heapInUse() {
  return mallinfo2().uordblks;
}

struct Frames {
  std::vector<double> ms;
  double mean() const {
    double sum = 0;
    for (double f : ms) sum += f;
    return ms.empty() ? 0 : sum / double(ms.size());
  }
  double p95() const {
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[std::size_t(double(sorted.size()) * 0.95)];
  }
};

// One frame per 120 px step from the top, painted at once; `steps` at most (0: to the end).
Frames scrollFrames(QAbstractScrollArea& list, int steps) {
  Frames frames;
  QScrollBar* bar = list.verticalScrollBar();
  bar->setValue(0);
  QElapsedTimer clock;
  clock.start();
  for (int step = 0; (steps == 0 || step < steps) && bar->value() < bar->maximum(); ++step) {
    const qint64 start = clock.nsecsElapsed();
    bar->setValue(bar->value() + 120);
    list.viewport()->repaint();
    frames.ms.push_back(double(clock.nsecsElapsed() - start) / 1e6);
  }
  return frames;
}

// The yardstick: a bare list view whose delegate paints each row's author, time and body
// in the fonts and sizes of the message rows, laying the body out at every paint.
struct BareRow {
  QString author;
  QString time;
  QString body;
  int height = 0;
};

class BareModel : public QAbstractListModel {
 public:
  explicit BareModel(std::vector<BareRow> rows) : rows_(std::move(rows)) {}
  int rowCount(const QModelIndex& = {}) const override { return int(rows_.size()); }
  QVariant data(const QModelIndex&, int) const override { return {}; }
  const BareRow& at(int row) const { return rows_[std::size_t(row)]; }
  std::vector<BareRow>& rows() { return rows_; }

 private:
  std::vector<BareRow> rows_;
};

class BareDelegate : public QAbstractItemDelegate {
 public:
  BareDelegate() {
    const qorvel::AppTypography type;
    name_ = type.titleSmall.font();
    name_.setWeight(QFont::DemiBold);
    small_ = type.bodySmall.font();
    body_ = type.bodyMedium.font();
  }
  static constexpr int kLeft = 64;
  int heightFor(const BareRow& row, int width) const {
    const int header = std::max(QFontMetrics(name_).height(), QFontMetrics(small_).height());
    const QRect body = QFontMetrics(body_).boundingRect(QRect(0, 0, width - kLeft - 12, 100000),
                                                          Qt::TextWordWrap, row.body);
    return 12 + header + 4 + body.height() + 12;
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const BareRow& row = static_cast<const BareModel*>(index.model())->at(index.row());
    const QRect r = option.rect.adjusted(kLeft, 12, -12, -12);
    const int header = std::max(QFontMetrics(name_).height(), QFontMetrics(small_).height());
    p->setPen(option.palette.color(QPalette::Text));
    p->setFont(name_);
    p->drawText(QRect(r.left(), r.top(), r.width(), header), Qt::AlignLeft | Qt::AlignVCenter, row.author);
    p->setFont(small_);
    p->drawText(QRect(r.left() + 80, r.top(), r.width() - 80, header), Qt::AlignLeft | Qt::AlignVCenter,
                row.time);
    p->setFont(body_);
    p->drawText(r.adjusted(0, header + 4, 0, 0), Qt::TextWordWrap, row.body);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(option.rect.width(), static_cast<const BareModel*>(index.model())->at(index.row()).height);
  }

 private:
  QFont name_, small_, body_;
};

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
  const std::size_t heapBefore = heapInUse();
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
  const std::size_t heapLoaded = heapInUse();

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

  // Scrolling: one frame per 120 px step, painted at once, 400 steps from the top.
  list->jumpTo(0);
  QTest::qWait(300);
  const int bounded = qEnvironmentVariableIntValue("QORVEL_BENCH_STEPS");
  const Frames frames = scrollFrames(*list, bounded > 0 ? bounded : 400);
  std::sort(prepends.begin(), prepends.end());
  const int rows = list->messageModel()->rowCount();

  // Every row, top to bottom, then what is still held.
  list->jumpTo(0);
  QTest::qWait(300);
  const Frames whole = scrollFrames(*list, bounded);
  QTest::qWait(300);
  const long rssAfter = residentKb();
  const std::size_t heapAfter = heapInUse();

  // The yardstick over the same texts, at the same viewport size.
  std::vector<BareRow> bareRows;
  {
    const auto snapshot = controller.state().messages.snapshot();
    for (int row = 0; row < snapshot->size(); ++row) {
      const qorvel::StoredMessage& m = snapshot->row(row);
      bareRows.push_back({m.authorName(), qorvel::messageTimeText(m.createdAt()), m.body()});
    }
  }
  BareModel bareModel(std::move(bareRows));
  BareDelegate bareDelegate;
  QListView bare;
  bare.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  bare.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  bare.setUniformItemSizes(false);
  bare.setSpacing(6);
  bare.resize(list->size());
  const int bareWidth = list->viewport()->width() - 12;
  for (BareRow& row : bareModel.rows()) row.height = bareDelegate.heightFor(row, bareWidth);
  bare.setItemDelegate(&bareDelegate);
  bare.setModel(&bareModel);
  bare.show();
  QTest::qWait(100);
  const Frames bareFrames = scrollFrames(bare, bounded > 0 ? bounded : 400);
  const Frames bareWhole = scrollFrames(bare, bounded);
  const double perMessage = 1024.0 / double(rows);

  std::printf("## Text channel screen, %d loaded messages (%d after the prepends), 900 x 1000 offscreen\n\n",
              kLoaded, rows);
  std::printf("| figure | value |\n|---|---|\n");
  std::printf("| first paint after the first page is in (layout of every row, then paint) | %.1f ms, %d rows measured |\n",
              firstPaintMs, firstMeasures);
  std::printf("| one prepend of 50 (model insert, layout, place kept, paint), median of %zu | %.2f ms |\n",
              prepends.size(), prepends[prepends.size() / 2]);
  std::printf("| rows measured per prepend | %d (the page only) |\n",
              *std::max_element(measured.begin(), measured.end()));
  std::printf("| frame while scrolling, mean / 95th percentile of %zu | %.2f / %.2f ms |\n", frames.ms.size(),
              frames.mean(), frames.p95());
  std::printf("| the bare list view, same texts and fonts, mean / 95th percentile of %zu | %.2f / %.2f ms |\n",
              bareFrames.ms.size(), bareFrames.mean(), bareFrames.p95());
  std::printf("| 95th percentile against the bare list view | %.2fx |\n", frames.p95() / bareFrames.p95());
  std::printf("| end to end through all %d rows, mean / 95th percentile of %zu frames | %.2f / %.2f ms (bare: %.2f / %.2f) |\n",
              rows, whole.ms.size(), whole.mean(), whole.p95(), bareWhole.mean(), bareWhole.p95());
  std::printf("| resident memory per loaded message after the load (screen, model, store, page JSON) | %.0f B |\n",
              double(rssLoaded - rssBefore) * 1024.0 / double(kLoaded));
  std::printf("| heap in use per loaded message after the load / after the end-to-end scroll | %.0f / %.0f B |\n",
              double(heapLoaded - heapBefore) / double(kLoaded), double(heapAfter - heapBefore) / double(rows));
  std::printf("| resident memory per loaded message after the end-to-end scroll | %.0f B |\n",
              double(rssAfter - rssBefore) * perMessage);
  return 0;
}
