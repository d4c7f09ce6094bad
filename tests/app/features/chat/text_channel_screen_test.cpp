/*
 * Exercises TextChannelScreen as a shown widget on the same fixture. It covers the list model,
 * layout geometry, painted colours, scroll rules, the composer, image fetching, body bounds,
 * bidirectional text and the pinned banner, then an end-to-end flow and screenshots in both
 * themes. The fixture's image picker is replaced so the image button uploads a file the test
 * wrote. Each test scripts the first page and opens the screen with openScreen. It then acts
 * through the controller, the fake socket or synthetic input events and reads the widgets, the
 * list's row layouts and the model.
 */
#include "features/chat/text_channel_screen.h"

#include "core/images/image_file_picker.h"
#include "design_system/theme/app_theme.h"
#include "features/chat/message_list_model.h"
#include "features/chat/message_list_view.h"
#include "features/chat/message_row_delegate.h"
#include "features/chat/message_text.h"
#include "features/chat/text_channel_controller.h"
#include "design_system/widgets/element_text.h"
#include "tests/app/support/image_fixtures.h"
#include "tests/app/support/text_channel_fixture.h"
#include "tests/app/support/text_order.h"
#include "tests/support/await_task.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

using namespace std::chrono_literals;
using test::ScriptedReply;

// Every message is in c1, written by u2 with the nickname Bo. created_at carries no zone.
Json messageJson(const QString& id, const QString& body, std::optional<QString> clientId = {}) {
  Json m{{"id", id.toStdString()},
         {"channel_id", "c1"},
         {"author", {{"id", "u2"}, {"nickname", "Bo"}}},
         {"body", body.toStdString()},
         {"created_at", "2026-01-02T09:05:00"}};
  if (clientId) m["client_id"] = clientId->toStdString();
  return m;
}

// Picks one file the test wrote.
class FixedPicker : public ImageFilePicker {
 public:
  explicit FixedPicker(QString path) : path_(std::move(path)) {}
  // Returns the fixed path whatever file filters are asked for.
  QCoro::Task<std::optional<QString>> pickImageFile(QStringList) override {
    const QString path = path_;
    co_return path;
  }

 private:
  QString path_;
};

class TextChannelScreenTest : public test::TextChannelFixture {
 protected:
  TextChannelScreenTest()
      : TextChannelFixture({imageFilePickerProvider.overrideWith([this](state::Ref&) {
          return std::shared_ptr<ImageFilePicker>(std::make_shared<FixedPicker>(imagePath));
        })}) {
    serveChannel("c1");
    channel.id = "c1";
    channel.type = "text";
    channel.name = "闲聊";
  }

  void scriptPage(const std::vector<Json>& oldestFirst, std::optional<QString> cursor = {},
                  std::chrono::milliseconds delay = 0ms) {
    scriptMessages("c1", oldestFirst, cursor, delay);
  }
  // Ids run m<from> to m<from+count-1>, each body naming its number.
  static std::vector<Json> numbered(int from, int count) {
    std::vector<Json> out;
    for (int i = from; i < from + count; ++i) {
      out.push_back(messageJson(QStringLiteral("m%1").arg(i), QStringLiteral("第 %1 条消息").arg(i)));
    }
    return out;
  }

  TextChannelScreen& openScreen(QSize size = QSize(480, 640)) {
    screen = std::make_unique<TextChannelScreen>(container, channel);
    screen->resize(size);
    screen->show();
    // Waits until the list area leaves the loading state, then 20 ms more before any geometry is
    // read.
    EXPECT_TRUE(waitFor([&] { return screen->areaShown() != QStringLiteral("loading"); }));
    QTest::qWait(20);
    return *screen;
  }
  void waitSubscribed() { TextChannelFixture::waitSubscribed("c1"); }

  MessageListModel& model() { return *screen->messageList()->messageModel(); }
  QStringList modelIds() {
    QStringList ids;
    for (int row = 0; row < model().rowCount(); ++row) {
      ids.append(model().index(row).data(MessageListModel::IdRole).toString());
    }
    return ids;
  }
  // Key events go to the composer field, where Return sends.
  void press(Qt::Key key) { QTest::keyClick(screen->composerField(), key); }

  QString imagePath;
  Channel channel;
  std::unique_ptr<TextChannelScreen> screen;
};

TEST_F(TextChannelScreenTest, TheModelFollowsEveryChangeWithoutAReset) {
  scriptPage(numbered(3, 2), "older");
  openScreen();
  waitSubscribed();
  QSignalSpy resets(&model(), &QAbstractItemModel::modelAboutToBeReset);
  QSignalSpy inserted(&model(), &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&model(), &QAbstractItemModel::rowsRemoved);
  QSignalSpy changed(&model(), &QAbstractItemModel::dataChanged);
  const auto same = [&] { return modelIds() == state().messages.ids(); };
  ASSERT_EQ(modelIds(), QStringList({"m3", "m4"}));

  // The 300 ms delay lets the socket copy arrive first.
  http.on("POST", "/api/v1/channels/c1/messages",
          ScriptedReply::json({{"data", messageJson("s1", "你好")}}).withDelay(300ms));
  auto sending = controller().send("你好");
  // The optimistic row is in the model as soon as send returns its task.
  ASSERT_EQ(model().rowCount(), 3);
  const QString clientId = *state().messages.at(2).clientId;
  EXPECT_EQ(modelIds().last(), clientId);
  // The stored copy arrives over the socket first: its row replaces the optimistic one.
  pusher.sendEvent("private-channels.c1", "message.sent", messageJson("s1", "你好", clientId));
  ASSERT_TRUE(waitFor([&] { return modelIds().last() == "s1"; }));
  EXPECT_TRUE(testing::awaitTask(std::move(sending)));
  EXPECT_TRUE(same());

  // Cleared so the wait below sees the edit's dataChanged and nothing earlier.
  changed.clear();
  pusher.sendEvent("private-channels.c1", "message.updated", messageJson("m3", "改过了"));
  ASSERT_TRUE(waitFor([&] { return !changed.isEmpty(); }));
  EXPECT_EQ(model().message(0).body(), QStringLiteral("改过了"));
  pusher.sendEvent("private-channels.c1", "message.deleted", {{"id", "m4"}});
  ASSERT_TRUE(waitFor([&] { return model().rowCount() == 2; }));

  scriptPage(numbered(1, 2));
  EXPECT_EQ(testing::awaitTask(controller().loadOlder()), 2);
  // m4 was deleted and m1 and m2 were prepended ahead of m3.
  EXPECT_EQ(modelIds(), QStringList({"m1", "m2", "m3", "s1"}));
  EXPECT_TRUE(same());
  EXPECT_EQ(resets.size(), 0);
  // Every change arrived as row inserts, removals or data changes, never as a reset.
  EXPECT_GE(inserted.size(), 3);
  EXPECT_GE(removed.size(), 2);
}

// Sums the absolute channel differences, from 0 for equal colours up to 765.
int colourDistance(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Rows sit 16 inside the list's edges and 12 apart, straight on the page and in its theme:
// no frame, panel or padding from the item views' style.
TEST_F(TextChannelScreenTest, RowsKeepTheInsetAndTheGapOnThePage) {
  for (const AppTheme* theme : {&AppTheme::light(), &AppTheme::dark()}) {
    applyAppTheme(*theme);
    // Invalidating the provider gives each theme pass a fresh channel state, so the page is
    // fetched again.
    container.invalidate(textChannelProvider);
    scriptPage(numbered(1, 30));
    auto& s = openScreen();
    MessageListView* list = s.messageList();
    // Forces the row rectangles to be computed before reading them.
    list->ensureLayout();
    list->jumpTo(0);
    EXPECT_EQ(list->frameWidth(), 0);
    // Cards are read in the list's coordinates, so a frame or viewport margin would shift them and
    // fail the 16 checks.
    const QPoint origin = list->viewport()->mapTo(list, QPoint(0, 0));
    const auto card = [&](int row) {
      return QRect(list->rowRect(row).topLeft() + origin, list->rowLayout(row).card.size());
    };
    EXPECT_EQ(card(0).top(), 16);
    EXPECT_EQ(card(0).left(), 16);
    // QRect::bottom is top + height - 1, hence the -1 in the gap.
    for (int row = 0; row < 3; ++row) EXPECT_EQ(card(row + 1).top() - card(row).bottom() - 1, 12) << row;

    QTest::qWait(300);  // the rows have come in
    const QImage shot = s.grab().toImage();
    // 6 below the first card's bottom lies inside the 12-pixel gap.
    const QPoint inGap = list->mapTo(&s, QPoint(card(0).center().x(), card(0).bottom() + 6));
    const QPoint inCard = list->mapTo(&s, QPoint(card(0).right() - 8, card(0).center().y()));
    // A point 2,2 inside the composer field's grandparent stands for the page colour.
    const QPoint onPage = s.composerField()->parentWidget()->parentWidget()->mapTo(&s, QPoint(2, 2));
    const QColor page = shot.pixelColor(onPage);
    EXPECT_LE(colourDistance(shot.pixelColor(inGap), page), 6)
        << shot.pixelColor(inGap).name().toStdString() << " vs " << page.name().toStdString();
    // At rest a row is the highest surface container at 28 % over the page.
    const QColor high = theme->colors.surfaceContainerHighest;
    // Blends 72 % page with 28 % surface. For example, a page channel of 255 and a surface channel
    // of 200 give 183.6 + 56 = 239.6.
    const QColor rest = QColor::fromRgbF(page.redF() * 0.72f + high.redF() * 0.28f,
                                         page.greenF() * 0.72f + high.greenF() * 0.28f,
                                         page.blueF() * 0.72f + high.blueF() * 0.28f);
    EXPECT_LE(colourDistance(shot.pixelColor(inCard), rest), 9)
        << shot.pixelColor(inCard).name().toStdString() << " vs " << rest.name().toStdString();

    list->jumpTo(list->maxOffset());
    // After scrolling to the end, the space below the last card is the same 16.
    EXPECT_EQ(list->height() - 1 - card(model().rowCount() - 1).bottom(), 16);
    // The screen goes before the next theme, so each pass builds its own.
    screen.reset();
  }
  // Puts back the light theme for the tests that follow.
  applyAppTheme(AppTheme::light());
}

TEST_F(TextChannelScreenTest, ScrollRulesFollowTheEndAndOfferTheJump) {
  scriptPage(numbered(1, 30));
  auto& s = openScreen();
  waitSubscribed();
  MessageListView* list = s.messageList();
  // A first page much taller than the view opens at its top with the jump shown.
  ASSERT_TRUE(waitFor([&] { return s.jumpShown(); }));
  EXPECT_EQ(list->offset(), 0);
  // The page opens at its top, farther than kFollowWithin from the end.
  EXPECT_GE(list->distanceToEnd(), TextChannelScreen::kFollowWithin);

  list->jumpTo(list->maxOffset() - 40);
  EXPECT_FALSE(s.jumpShown());  // within 48 of the end

  // Far from the end, a new message offers the jump and leaves the list where it is.
  list->jumpTo(list->maxOffset() - 400);
  const int offset = list->offset();
  pusher.sendEvent("private-channels.c1", "message.sent", messageJson("n1", "新的"));
  ASSERT_TRUE(waitFor([&] { return s.jumpShown(); }));
  // 300 ms is long enough for any smooth scroll to have moved the list.
  QTest::qWait(300);
  EXPECT_EQ(list->offset(), offset);

  // At the end, a new message is followed smoothly.
  list->jumpTo(list->maxOffset());
  EXPECT_FALSE(s.jumpShown());
  pusher.sendEvent("private-channels.c1", "message.sent", messageJson("n2", "又一条"));
  // 30 rows plus n1 and n2.
  ASSERT_TRUE(waitFor([&] { return model().rowCount() == 32; }));
  ASSERT_TRUE(waitFor([&] { return !list->animating() && list->distanceToEnd() == 0; }));
  EXPECT_FALSE(s.jumpShown());

  // The jump button scrolls to the end and hides.
  list->jumpTo(0);
  pusher.sendEvent("private-channels.c1", "message.sent", messageJson("n3", "再一条"));
  ASSERT_TRUE(waitFor([&] { return s.jumpShown(); }));
  s.jumpButton()->click();
  // The jump hides as soon as it is clicked, before the scroll finishes.
  EXPECT_FALSE(s.jumpShown());
  ASSERT_TRUE(waitFor([&] { return !list->animating() && list->distanceToEnd() == 0; }));
}

// At the end, a row taller than the follow distance is followed too: where the list stood
// before it grew decides, not the new row's own height.
TEST_F(TextChannelScreenTest, ATallMessageArrivingAtTheEndIsFollowed) {
  scriptPage(numbered(1, 30));
  auto& s = openScreen();
  waitSubscribed();
  MessageListView* list = s.messageList();
  list->jumpTo(list->maxOffset());
  ASSERT_TRUE(waitFor([&] { return !s.jumpShown(); }));
  // A body repeated 60 times, so its row is taller than the follow distance.
  pusher.sendEvent("private-channels.c1", "message.sent", messageJson("tall", QStringLiteral("很长的一段消息，").repeated(60)));
  ASSERT_TRUE(waitFor([&] { return model().rowCount() == 31; }));
  list->ensureLayout();
  ASSERT_GT(list->rowRect(30).height(), TextChannelScreen::kFollowWithin);
  ASSERT_TRUE(waitFor([&] { return !list->animating() && list->distanceToEnd() == 0; }))
      << list->distanceToEnd();
  EXPECT_FALSE(s.jumpShown());
}

TEST_F(TextChannelScreenTest, APageFittingTheViewShowsNoJump) {
  // Two rows fit in the 640-pixel screen, so nothing lies below the view.
  scriptPage(numbered(1, 2));
  auto& s = openScreen();
  QTest::qWait(300);
  EXPECT_FALSE(s.jumpShown());
}

// In the workspace's content area there is nowhere to go back to; on a page of its own there is.
TEST_F(TextChannelScreenTest, TheBackButtonShowsOnlyWithSomewhereToGo) {
  scriptPage(numbered(1, 2));
  auto& s = openScreen();
  EXPECT_FALSE(s.backButton()->isVisible());
  // The title's centre is recorded while the back button is still hidden.
  const int titleX = s.findChild<QLabel*>("TitleText")->geometry().center().x();
  int backs = 0;
  s.setBackAction([&] { ++backs; });
  ASSERT_TRUE(s.backButton()->isVisible());
  s.backButton()->click();
  EXPECT_EQ(backs, 1);
  // The title keeps its place.
  EXPECT_EQ(s.findChild<QLabel*>("TitleText")->geometry().center().x(), titleX);
}

TEST_F(TextChannelScreenTest, OlderPagesKeepTheVisibleRowsInPlaceAndAreMeasuredAlone) {
  // 30 rows, m100 to m129, with p2 as the cursor for older messages.
  scriptPage(numbered(100, 30), "p2");
  auto& s = openScreen();
  MessageListView* list = s.messageList();
  list->ensureLayout();
  QTest::qWait(50);
  list->jumpTo(600);
  // At offset 600 the list is far from the top, so only the first page has been fetched.
  ASSERT_EQ(requestsTo("GET", "/api/v1/channels/c1/messages"), 1);
  // The older page is delayed by 100 ms, so m105's position is read before it lands.
  scriptPage(numbered(50, 20), "p3", 100ms);
  const int measuredBefore = list->rowDelegate()->measureCount();
  list->jumpTo(120);  // within 160 of the top: the older page is fetched
  const int row = *model().rowOfId("m105");
  const int top = list->rowRect(row).top();
  // 30 rows plus the 20 older ones.
  ASSERT_TRUE(waitFor([&] { return model().rowCount() == 50; }));
  // The offset is moved so that m105 stays where it stood, allowing up to 2000 ms.
  ASSERT_TRUE(waitFor([&] { return list->rowRect(*model().rowOfId("m105")).top() == top; }, 2000))
      << list->rowRect(*model().rowOfId("m105")).top() << " vs " << top;
  bool askedWithCursor = false;
  // True if any request carried p2 as its cursor.
  for (const auto& r : http.requests()) askedWithCursor |= r.queryItem("cursor") == "p2";
  EXPECT_TRUE(askedWithCursor);
  // Only the new rows were measured.
  EXPECT_EQ(list->rowDelegate()->measureCount() - measuredBefore, 20);
  // The list grew and the view is far from the end: the jump is offered.
  EXPECT_TRUE(waitFor([&] { return s.jumpShown(); }));
}

TEST_F(TextChannelScreenTest, EnterDuringASendKeepsTheText) {
  scriptPage(numbered(1, 1));
  auto& s = openScreen();
  // The 400 ms delay keeps the first send in flight while the second Enter is pressed.
  http.on("POST", "/api/v1/channels/c1/messages",
          ScriptedReply::json({{"data", messageJson("s1", "first")}}).withDelay(400ms));
  QTest::keyClicks(s.composerField(), "first");
  press(Qt::Key_Return);
  ASSERT_TRUE(waitFor([&] { return state().sending; }));
  EXPECT_EQ(s.composerField()->toPlainText(), "first");  // cleared only once sent
  // Both send and image buttons are disabled while a send is in flight.
  EXPECT_TRUE(s.sendButton()->isEnabled() == false);
  EXPECT_FALSE(s.imageButton()->isEnabled());
  s.composerField()->setPlainText("second");
  // Return while sending is refused, so the new text stays and nothing is posted.
  press(Qt::Key_Return);
  QTest::qWait(50);
  EXPECT_EQ(s.composerField()->toPlainText(), "second");
  // The first post may still be on its way to the server.
  EXPECT_TRUE(waitFor([&] { return requestsTo("POST", "/api/v1/channels/c1/messages") >= 1; }));
  // When the first send succeeds the field is cleared, though it now holds the second text, and
  // only one post was made.
  ASSERT_TRUE(waitFor([&] { return s.composerField()->toPlainText().isEmpty(); }))
      << state().error.value_or("").toStdString() << " posts "
      << requestsTo("POST", "/api/v1/channels/c1/messages/images");
  EXPECT_EQ(state().messages.size(), 2);
  EXPECT_EQ(requestsTo("POST", "/api/v1/channels/c1/messages"), 1);
}

TEST_F(TextChannelScreenTest, TheImageCaptionClearsOnlyOnSuccess) {
  QTemporaryDir dir;
  // Writes an 8-by-8 red PNG for the picker to return.
  imagePath = test::writeFile(dir.filePath("a.png"), test::solidPng(QSize(8, 8), Qt::red));
  scriptPage(numbered(1, 1));
  auto& s = openScreen();
  s.composerField()->setPlainText("说明");
  http.on("POST", "/api/v1/channels/c1/messages/images",
          ScriptedReply::json(500, {{"message", "上传失败"}}));
  s.imageButton()->click();
  // Waits for sending to finish as well, not just for the request to be made.
  ASSERT_TRUE(waitFor([&] { return requestsTo("POST", "/api/v1/channels/c1/messages/images") == 1 &&
                                   !state().sending; }));
  EXPECT_EQ(s.composerField()->toPlainText(), "说明");
  EXPECT_TRUE(s.errorBanner()->isVisible());

  Json image = messageJson("img", "说明");
  image["image"] = {{"url", http.url("/img/a.png").toString().toStdString()}, {"mime", "image/png"}};
  http.on("POST", "/api/v1/channels/c1/messages/images", ScriptedReply::json({{"data", image}}));
  s.imageButton()->click();
  ASSERT_TRUE(waitFor([&] { return s.composerField()->toPlainText().isEmpty(); }))
      << state().error.value_or("").toStdString() << " posts "
      << requestsTo("POST", "/api/v1/channels/c1/messages/images") << " path "
      << imagePath.toStdString() << " enabled " << s.imageButton()->isEnabled();
  EXPECT_EQ(state().messages.size(), 2);
}

TEST_F(TextChannelScreenTest, OnlyWebImageAddressesAreFetchedAndEachOnce) {
  http.on("GET", "/img/a.png", ScriptedReply::raw(200, test::solidPng(QSize(300, 200), Qt::blue), "image/png"));
  std::vector<Json> page;
  const QString web = http.url("/img/a.png").toString();
  // Only the last address, on the test's own HTTP server, may be fetched. The file, ftp and
  // javascript ones must never be requested.
  for (const QString& url : {QStringLiteral("file:///etc/hosts"), QStringLiteral("ftp://127.0.0.1/a.png"),
                             QStringLiteral("javascript:alert(1)"), web}) {
    // Ids i0 to i3 follow the page size. The empty body makes each row an image-only message.
    Json m = messageJson(QStringLiteral("i%1").arg(page.size()), QString());
    m["image"] = {{"url", url.toStdString()}, {"mime", "image/gif"}};
    page.push_back(m);
  }
  scriptPage(page);
  auto& s = openScreen(QSize(600, 1400));
  ASSERT_TRUE(waitFor([&] { return requestsTo("GET", "/img/a.png") == 1; }));
  // The loaded picture changes its row's height: rows are laid out again, not fetched again.
  QTest::qWait(200);
  // Repeating the loaded message as an update must reuse its picture rather than fetch it again.
  pusher.sendEvent("private-channels.c1", "message.updated", page.back());
  QTest::qWait(200);
  s.messageList()->viewport()->repaint();
  EXPECT_EQ(requestsTo("GET", "/img/a.png"), 1);
  // The total is exactly these kinds of request, so no other address was ever requested.
  EXPECT_EQ(http.requestCount(), requestsTo("GET", "/img/a.png") + requestsTo("GET", "/api/v1/channels/c1/messages") +
                                     requestsTo("GET", "/api/v1/channels/c1/messages/pinned") +
                                     requestsTo("PUT", "/api/v1/channels/c1/read") +
                                     requestsTo("POST", "/broadcasting/auth"));
  const MessageRowLayout failed = s.messageList()->rowLayout(0);
  // A picture that cannot show is laid out at 220 by 100. The loaded one takes its 300-by-200
  // natural size.
  EXPECT_EQ(failed.image.size(), QSize(220, 100));
  const MessageRowLayout loaded = s.messageList()->rowLayout(3);
  EXPECT_EQ(loaded.image.size(), QSize(300, 200));
  // The accessible description follows the image/gif mime type, not the PNG bytes served.
  EXPECT_EQ(model().index(3).data(Qt::AccessibleDescriptionRole).toString(), "GIF 动图");
}

// Line feeds break a body and a quote's two lines; a body far past what a sent message
// holds is cut where no row outgrows the screen, and the row says so.
TEST_F(TextChannelScreenTest, BodiesBreakAtLineFeedsAndStayBounded) {
  // Builds a reply whose quoted body is the given text.
  const auto quoting = [](const QString& id, const QString& quoted) {
    Json m = messageJson(id, "回");
    m["reply_to"] = {{"id", "m1"}, {"body", quoted.toStdString()}, {"author_name", "Bo"}};
    return m;
  };
  QString manyLines;
  for (int i = 0; i < 500; ++i) manyLines += QStringLiteral("行\n");
  // In order: a body with \n and \r\n breaks, a one-line body, replies quoting three lines and one
  // line, 100000 characters on one line, and 500 short lines.
  scriptPage({messageJson("m1", "第一行\n第二行\r\n第三行"), messageJson("m2", "一行"),
              quoting("q3", "引用一\n引用二\n引用三"), quoting("q1", "引用一"),
              messageJson("long", QString(100000, QLatin1Char('a'))), messageJson("tall", manyLines)});
  auto& s = openScreen(QSize(600, 900));
  MessageListView* list = s.messageList();
  list->ensureLayout();
  // The one-line body's height is the unit for the line counts below.
  const int line = list->rowLayout(1).body.height();
  EXPECT_NEAR(list->rowLayout(0).body.height(), 3 * line, 3);
  EXPECT_TRUE(list->rowLayout(0).bodyCut.isEmpty());
  // The quote shows at most two lines, so the three-line quote is exactly one line taller than the
  // one-line quote.
  EXPECT_EQ(list->rowLayout(2).quote.height() - list->rowLayout(3).quote.height(),
            QFontMetrics(kText.bodySmall.font()).height())
      << "two quoted lines, the second cut";
  for (int row : {4, 5}) {
    const MessageRowLayout l = list->rowLayout(row);
    EXPECT_FALSE(l.bodyCut.isEmpty()) << row;
    // Each cut body stays within kMaxLines lines, give or take 2 pixels.
    EXPECT_LE(l.body.height(), ShownBody::kMaxLines * line + 2) << row;
    // The row's height in the list agrees with its layout, so a cut row overlaps nothing.
    EXPECT_EQ(list->rowRect(row).height(), l.height) << row;
  }
  EXPECT_EQ(model().message(4).body().size(), 100000) << "the message keeps its whole body";
  // Paints the cut rows once.
  list->viewport()->repaint();
}

// Names, bodies and reactions from others are direction runs of their own: an override in
// one reverses nothing drawn after it.
TEST_F(TextChannelScreenTest, DirectionControlsStayInsideTheirText) {
  // U+202E is the right-to-left override.
  const QString rlo(QChar(0x202E));
  Json m = messageJson("m1", rlo + "abc\nxy");
  m["author"] = {{"id", "u2"}, {"nickname", (rlo + "Bo").toStdString()}};
  m["reactions"] = Json::array({{{"emoji", (rlo + "x").toStdString()}, {"count", 3}, {"me", false}}});
  scriptPage({m});
  auto& s = openScreen();
  const MessageRowLayout l = s.messageList()->rowLayout(0);
  ASSERT_EQ(l.chips.size(), 1u);
  // The chip's text includes its count of 3. With a 4 drawn after it, an override leaking out of
  // the chip would put the 3 after the 4.
  EXPECT_TRUE(test::DrawnText(l.chips[0].text + QStringLiteral("4")).leftOf('3', '4'));
  // x and y sit after the line feed, so the override ends at the line break.
  EXPECT_TRUE(test::DrawnText(shownBody(model().message(0).body()).text).leftOf('x', 'y'));

  controller().setReply(state().messages.at(0));
  ASSERT_TRUE(waitFor([&] { return s.replyBar()->isVisible(); }));
  const QString reply = s.replyBar()->findChild<QLabel*>("ReplyText")->toolTip();
  EXPECT_TRUE(reply.startsWith(QStringLiteral("回复 "))) << reply.toStdString();
  // U+FF1A is a full-width colon.
  EXPECT_TRUE(test::DrawnText(reply).leftOf(QChar(0xFF1A), 'x')) << "the colon stays before the body";
  EXPECT_TRUE(test::DrawnText(reply).leftOf('x', 'y'));
}

// A picture that is never fetched, or fails, is measured as it is drawn: no strip of
// empty height under its row.
TEST_F(TextChannelScreenTest, AnImageThatCannotShowLeavesNoEmptyStrip) {
  std::vector<Json> page;
  // The file addresses are never fetched. Their declared 100000-by-3 size must not decide the row.
  for (const QString& url : {QStringLiteral("file:///etc/hosts"), QStringLiteral("file:///tmp/x.png")}) {
    Json m = messageJson(QStringLiteral("i%1").arg(page.size()), page.empty() ? QString() : QStringLiteral("图"));
    m["image"] = {{"url", url.toStdString()}, {"mime", "image/png"}, {"width", 100000}, {"height", 3}};
    page.push_back(m);
  }
  // A plain row after them, so the gap below each image row can be measured.
  page.push_back(messageJson("after", "后面"));
  scriptPage(page);
  auto& s = openScreen(QSize(600, 900));
  MessageListView* list = s.messageList();
  // Paints and waits so any load attempt has run before measuring.
  list->viewport()->repaint();
  QTest::qWait(50);
  list->ensureLayout();
  for (int row = 0; row < 2; ++row) {
    const MessageRowLayout l = list->rowLayout(row);
    // Both rows use the 220-by-100 size, whatever size they declare.
    EXPECT_EQ(l.image.size(), QSize(220, 100)) << row;
    EXPECT_EQ(list->rowRect(row).height(), l.height) << row;
    EXPECT_EQ(list->rowRect(row + 1).top() - list->rowRect(row).bottom() - 1, 12) << row;
  }
}

TEST_F(TextChannelScreenTest, ThePinnedBannerShowsTheFirstPinAndTheCount) {
  Json imageOnly = messageJson("p1", "");
  imageOnly["image"] = {{"url", "https://example.invalid/x.png"}};
  http.on("GET", "/api/v1/channels/c1/messages/pinned",
          ScriptedReply::json({{"data", Json::array({imageOnly})}}));
  scriptPage(numbered(1, 1));
  auto& s = openScreen();
  waitSubscribed();
  auto* text = s.pinnedBanner()->findChild<QLabel*>("PinnedText");
  auto* count = s.pinnedBanner()->findChild<QLabel*>("PinnedCount");
  ASSERT_TRUE(s.pinnedBanner()->isVisible());
  // U+2068 and U+2069 isolate the author's name. The rest is the image-only wording.
  EXPECT_EQ(text->toolTip(), QStringLiteral("\u2068Bo\u2069 的图片消息"));
  // The count stays hidden while there is a single pin.
  EXPECT_FALSE(count->isVisible());

  Json pinned = messageJson("m1", "置顶了");
  pinned["pinned_at"] = "2026-01-02T10:00:00Z";
  pusher.sendEvent("private-channels.c1", "message.updated", pinned);
  ASSERT_TRUE(waitFor([&] { return count->isVisible(); }));
  // Pinning m1 through an update raises the count to 2 and the banner switches to m1's body.
  EXPECT_EQ(count->text(), "2");
  EXPECT_EQ(text->toolTip(), QStringLiteral("\u2068置顶了\u2069"));
}

TEST_F(TextChannelScreenTest, UnconfirmedRowsOfferNoActionsAndAFailedOneRetries) {
  scriptPage(numbered(1, 1));
  auto& s = openScreen();
  QSignalSpy actions(&s, &TextChannelScreen::messageActionsRequested);
  // The 422 leaves a failed row at 1.
  http.on("POST", "/api/v1/channels/c1/messages", ScriptedReply::json(422, {{"message", "太长"}}));
  EXPECT_FALSE(testing::awaitTask(controller().send("坏的")));
  MessageListView* list = s.messageList();
  list->ensureLayout();
  const QRect failedRow = list->rowRect(1);
  const auto onRow = [&](const QRect& row) {
    return QContextMenuEvent(QContextMenuEvent::Mouse, row.center(),
                             list->viewport()->mapToGlobal(row.center()));
  };
  // A context menu on the failed row requests no actions; on the confirmed m1 it requests one.
  QContextMenuEvent menu = onRow(failedRow);
  QCoreApplication::sendEvent(list->viewport(), &menu);
  EXPECT_TRUE(actions.isEmpty());
  QContextMenuEvent onConfirmed = onRow(list->rowRect(0));
  QCoreApplication::sendEvent(list->viewport(), &onConfirmed);
  ASSERT_EQ(actions.size(), 1);
  EXPECT_EQ(actions[0][0].toString(), "m1");

  http.on("POST", "/api/v1/channels/c1/messages",
          ScriptedReply::json({{"data", messageJson("s9", "坏的")}}));
  const MessageRowLayout layout = list->rowLayout(1);
  ASSERT_FALSE(layout.retry.isEmpty());
  // The retry rectangle is relative to the row, so it is offset by the row's top-left corner.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, failedRow.topLeft() + layout.retry.center());
  ASSERT_TRUE(waitFor([&] { return state().messages.ids() == QStringList({"m1", "s9"}); }));
}

// Through the fake servers as a user would: read, send, receive, page back.
TEST_F(TextChannelScreenTest, EndToEndReadSendReceiveAndPageBack) {
  // 12 rows, m20 to m31, with p2 as the older cursor.
  scriptPage(numbered(20, 12), "p2");
  auto& s = openScreen();
  waitSubscribed();
  EXPECT_EQ(model().rowCount(), 12);

  s.composerField()->setPlainText("大家好");
  http.on("POST", "/api/v1/channels/c1/messages",
          ScriptedReply::json({{"data", messageJson("s1", "大家好")}}).held());
  press(Qt::Key_Return);
  ASSERT_TRUE(waitFor([&] { return model().rowCount() == 13; }));  // shown at once
  EXPECT_TRUE(model().message(12).unconfirmed());
  const QString clientId = *model().message(12).clientId();
  const Json stored = messageJson("s1", "大家好", clientId);
  pusher.sendEvent("private-channels.c1", "message.sent", stored);
  ASSERT_TRUE(waitFor([&] { return modelIds().last() == "s1"; }));
  // Waits until the request is actually held before releasing it.
  ASSERT_TRUE(waitFor([&] { return http.heldCount() == 1; }));
  http.releaseHeld();
  ASSERT_TRUE(waitFor([&] { return s.composerField()->toPlainText().isEmpty(); }));
  // The POST answer arriving after the socket copy adds no second s1.
  EXPECT_EQ(modelIds().count("s1"), 1);
  EXPECT_EQ(model().rowCount(), 13);

  pusher.sendEvent("private-channels.c1", "message.sent", messageJson("live", "来自别人"));
  ASSERT_TRUE(waitFor([&] { return modelIds().last() == "live"; }));

  // 19 older rows, m1 to m19, with no further cursor.
  scriptPage(numbered(1, 19));
  // Scrolling down and then back to the top is what triggers the older fetch.
  s.messageList()->jumpTo(400);
  s.messageList()->jumpTo(0);
  // 12 + 1 sent + 1 live + 19 older.
  ASSERT_TRUE(waitFor([&] { return model().rowCount() == 33; }));
  EXPECT_EQ(modelIds().first(), "m1");
}

TEST_F(TextChannelScreenTest, Screenshots) {
  QDir().mkpath(QStringLiteral(QORVEL_SCREENSHOT_DIR));
  http.on("GET", "/img/a.png",
          ScriptedReply::raw(200, test::encodeImage(test::texturedImage(640, 400)), "image/png"));
  for (const AppTheme* theme : {&AppTheme::light(), &AppTheme::dark()}) {
    applyAppTheme(*theme);
    const QString suffix = theme->isDark() ? QStringLiteral("dark") : QStringLiteral("light");
    container.invalidate(textChannelProvider);

    // The empty page is delayed by 800 ms, so the grab at 150 ms catches the loading state.
    scriptPage({}, std::nullopt, 800ms);
    screen = std::make_unique<TextChannelScreen>(container, channel);
    screen->resize(520, 720);
    screen->show();
    QTest::qWait(150);
    screen->grab().save(QStringLiteral(QORVEL_SCREENSHOT_DIR "/text_channel_loading_%1.png").arg(suffix));
    ASSERT_TRUE(waitFor([&] { return screen->areaShown() == QStringLiteral("empty"); }));
    screen->grab().save(QStringLiteral(QORVEL_SCREENSHOT_DIR "/text_channel_empty_%1.png").arg(suffix));

    Json reply = messageJson("m2", "当然，晚上九点开黑，记得带上耳机。");
    reply["reply_to"] = {{"id", "m1"}, {"body", "今晚有人一起打排位吗？"}, {"author_name", "Bo"}};
    // Author u1, Ann, the same name the optimistic rows carry.
    reply["author"] = {{"id", "u1"}, {"nickname", "Ann"}};
    Json image = messageJson("m3", "昨天的战绩截图");
    image["image"] = {{"url", http.url("/img/a.png").toString().toStdString()}, {"mime", "image/png"},
                      {"width", 640}, {"height", 400}};
    Json reactions = messageJson("m4", "太强了 👍");
    reactions["reactions"] = Json::array({{{"emoji", "👍"}, {"count", 3}, {"me", true}},
                                          {{"emoji", "😂"}, {"count", 1}, {"me", false}}});
    reactions["edited_at"] = "2026-01-02T09:30:00Z";
    Json pinned = messageJson("m1", "今晚有人一起打排位吗？");
    pinned["pinned_at"] = "2026-01-02T10:00:00Z";
    http.on("GET", "/api/v1/channels/c1/messages/pinned",
            ScriptedReply::json({{"data", Json::array({pinned})}}));
    scriptPage({pinned, reply, image, reactions});
    screen = std::make_unique<TextChannelScreen>(container, channel);
    screen->resize(520, 1180);
    screen->show();
    ASSERT_TRUE(waitFor([&] { return screen->areaShown() == QStringLiteral("list"); }));
    // One failed row and one held, pending row, with the reply bar open, so every row state is in
    // the shot.
    http.on("POST", "/api/v1/channels/c1/messages", ScriptedReply::json(422, {{"message", "消息过长"}}));
    EXPECT_FALSE(testing::awaitTask(controller().send("这条没发出去")));
    http.on("POST", "/api/v1/channels/c1/messages",
            ScriptedReply::json({{"data", messageJson("s5", "这条正在路上")}}).held());
    auto pending = controller().send("这条正在路上");
    controller().setReply(state().messages.at(1));
    ASSERT_TRUE(waitFor([&] { return requestsTo("GET", "/img/a.png") >= 1; }));
    // Gives the fetched picture time to be laid out before scrolling to the end.
    QTest::qWait(600);
    screen->messageList()->jumpTo(screen->messageList()->maxOffset());
    QTest::qWait(400);
    screen->grab().save(QStringLiteral(QORVEL_SCREENSHOT_DIR "/text_channel_messages_%1.png").arg(suffix));
    ASSERT_TRUE(waitFor([&] { return http.heldCount() == 1; }));
    // Releases the held POST so its send finishes before the screen is destroyed.
    http.releaseHeld();
    testing::awaitTask(std::move(pending));
    screen.reset();
    // The next theme's empty-state pass then opens with no pinned banner.
    http.on("GET", "/api/v1/channels/c1/messages/pinned", ScriptedReply::json({{"data", Json::array()}}));
  }
  applyAppTheme(AppTheme::light());
}

}  // namespace
}  // namespace qorvel
