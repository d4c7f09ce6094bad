/*
 * Drives the message actions of a text channel through the real widgets: the per-message actions
 * sheet, the delete confirmation, the edit and report dialogs, quick reactions and the search
 * sheet. MessageActionsTest places a TextChannelScreen in a plain window whose dialogs open on
 * that window's AppDialogLayer, and its helpers find the top dialog by object name, click named
 * buttons and read the window's notice bar. Each test scripts a reply on the fake server before
 * triggering an action, then checks the recorded requests, the channel state and the text shown,
 * saving screenshots at chosen points.
 */
#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/overlay/app_notice.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_text_area.h"
#include "design_system/widgets/app_text_field.h"
#include "features/chat/actions/message_search_sheet.h"
#include "features/chat/actions/text_channel_actions.h"
#include "features/chat/text_channel_screen.h"
#include "tests/app/support/text_channel_fixture.h"
#include "tests/support/screenshot.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

using test::ScriptedReply;

// A message in the shape the server sends for channel c1; author u1 gets one nickname and every
// other id another, and the creation time is fixed so rendering does not depend on the clock.
Json messageJson(const QString& id, const QString& authorId, const QString& body) {
  return Json{{"id", id.toStdString()},
              {"channel_id", "c1"},
              {"author", {{"id", authorId.toStdString()}, {"nickname", authorId == "u1" ? "Ann" : "Bo"}}},
              {"body", body.toStdString()},
              {"created_at", "2026-01-02T09:05:00"}};
}

class MessageActionsTest : public test::TextChannelFixture {
 protected:
  // Channel c1 is prepared in the constructor, ahead of every test body, so openScreen only has to
  // script its messages.
  MessageActionsTest() { serveChannel("c1"); }

  // Opens the screen over `messages` (oldest first) in a community where the user has `role`.
  TextChannelScreen& openScreen(const std::vector<Json>& messages, const QString& role = "member") {
    scriptMessages("c1", messages);
    Channel channel;
    channel.id = "c1";
    channel.type = "text";
    channel.name = "闲聊";
    channel.communityRole = role;
    // The window is made once and reused; a later openScreen adds a new screen to the same layout,
    // and assigning `screen` destroys the previous one.
    if (!window) {
      window = std::make_unique<QWidget>();
      window->resize(480, 720);
      new QVBoxLayout(window.get());
      window->layout()->setContentsMargins(0, 0, 0, 0);
    }
    screen = std::make_unique<TextChannelScreen>(container, channel, window.get());
    window->layout()->addWidget(screen.get());
    window->show();
    // The screen counts as ready once its message list is the area shown; this is only an EXPECT,
    // so on timeout the screen is still returned.
    EXPECT_TRUE(waitFor([&] { return screen->areaShown() == QStringLiteral("list"); }));
    return *screen;
  }

  AppDialog* topDialog() {
    AppDialogLayer* layer = AppDialogLayer::existing(window.get());
    return layer ? layer->topDialog() : nullptr;
  }
  // Polls until the top dialog carries `name` and is still open; afterwards it returns that dialog
  // only if the name matches, else nullptr, so callers can assert on null. The delete confirmation
  // has no object name and is found with an empty string.
  AppDialog* waitDialog(const QString& name) {
    AppDialog* found = nullptr;
    waitFor([&] {
      found = topDialog();
      return found && found->objectName() == name && !found->isClosed();
    });
    return found && found->objectName() == name ? found : nullptr;
  }
  AppDialog* openActions(const QString& messageId) {
    screen->actions()->showMessageActions(messageId);
    return waitDialog("messageActionsSheet");
  }
  // Collects the text of each button whose object name starts with action_, in the order
  // findChildren yields them, which the tests compare against the expected row order.
  static QStringList rowNames(AppDialog* sheet) {
    QStringList names;
    for (auto* b : sheet->findChildren<QAbstractButton*>()) {
      if (b->objectName().startsWith("action_")) names << b->text();
    }
    return names;
  }
  static void click(AppDialog* dialog, const QString& name) {
    auto* button = dialog->findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    button->click();
  }
  // Quick reactions share the object name quickReaction and are told apart by their emoji text;
  // nullptr when none matches.
  QAbstractButton* reaction(AppDialog* sheet, const QString& emoji) {
    for (auto* b : sheet->findChildren<QAbstractButton*>("quickReaction")) {
      if (b->text() == emoji) return b;
    }
    return nullptr;
  }
  // The notice bar belongs to the window, so it is read the same way whether a sheet, a dialog or
  // the screen raised it.
  QString notice() { return AppNoticeBar::forWindow(window.get())->text(); }
  void shoot(const QString& name) {
    EXPECT_TRUE(qorvel::testing::saveScreenshot(*window, name));
  }
  int requests(const QByteArray& verb, const QString& path) { return requestsTo(verb, path); }
  // Returns the last matching request, or a default RecordedRequest when none was made.
  test::RecordedRequest lastRequest(const QByteArray& verb, const QString& path) {
    test::RecordedRequest found;
    for (const auto& r : http.requests()) {
      if (r.verb == verb && r.path == path) found = r;
    }
    return found;
  }

  std::unique_ptr<QWidget> window;
  std::unique_ptr<TextChannelScreen> screen;
};

// The sheet for another member's message and then for one's own shows the edit and delete rows
// following authorship; a member gets no pin row, although m3 is pinned.
TEST_F(MessageActionsTest, AMemberIsOfferedWhatAuthorshipAllows) {
  Json pinned = messageJson("m3", "u2", "置顶的");
  pinned["pinned_at"] = "2026-01-02T10:00:00Z";
  openScreen({messageJson("m1", "u2", "别人的"), messageJson("m2", "u1", "我的"), pinned});
  AppDialog* sheet = openActions("m1");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(rowNames(sheet), QStringList({"复制", "回复", "举报"}));
  ASSERT_NE(reaction(sheet, "👍"), nullptr);
  EXPECT_EQ(reaction(sheet, "❤️")->toolTip(), "添加 ❤️");
  ASSERT_NE(reaction(sheet, "😂"), nullptr);
  shoot("message-actions-member");
  sheet->dismiss();
  sheet = openActions("m2");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(rowNames(sheet), QStringList({"复制", "回复", "编辑", "删除"}));
  sheet->dismiss();
  // Closing without a choice does nothing.
  QTest::qWait(20);
  EXPECT_FALSE(state().replyPreview.has_value());
}

// For an admin, another member's message also offers delete and pin, and on the pinned m3 the pin
// row becomes unpin.
TEST_F(MessageActionsTest, AnOwnerOrAdminAlsoDeletesAndPins) {
  Json pinned = messageJson("m3", "u2", "置顶的");
  pinned["pinned_at"] = "2026-01-02T10:00:00Z";
  openScreen({messageJson("m1", "u2", "别人的"), pinned}, "admin");
  AppDialog* sheet = openActions("m1");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(rowNames(sheet), QStringList({"复制", "回复", "删除", "置顶消息", "举报"}));
  shoot("message-actions-admin");
  sheet->dismiss();
  sheet = openActions("m3");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(rowNames(sheet), QStringList({"复制", "回复", "删除", "取消置顶", "举报"}));
  // The unpin reply carries no pinned_at, so after it the state's message at index 1, m3 as the
  // second in the list, loses pinnedAt.
  http.on("DELETE", "/api/v1/messages/m3/pin", ScriptedReply::json({{"data", messageJson("m3", "u2", "置顶的")}}));
  click(sheet, "action_unpin");
  ASSERT_TRUE(waitFor([&] { return requests("DELETE", "/api/v1/messages/m3/pin") == 1; }));
  ASSERT_TRUE(waitFor([&] { return !state().messages.at(1).pinnedAt.has_value(); }));
}

// Copy puts the body on the clipboard exactly, surrounding spaces included, and shows a notice.
TEST_F(MessageActionsTest, CopyAndReplyActOnTheMessage) {
  Json image = messageJson("m2", "u1", "");
  image["image"] = {{"url", "https://img.example/p.png"}};
  openScreen({messageJson("m1", "u2", "  原文 "), image});
  click(openActions("m1"), "action_copy");
  ASSERT_TRUE(waitFor([&] { return notice() == "已复制"; }));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "  原文 ");

  AppDialog* sheet = openActions("m2");
  // An own message with an image and an empty body offers no edit row, and copying it takes the
  // image URL.
  EXPECT_EQ(rowNames(sheet), QStringList({"复制", "回复", "删除"}));
  click(sheet, "action_copy");
  ASSERT_TRUE(waitFor([&] { return QGuiApplication::clipboard()->text() == "https://img.example/p.png"; }));

  click(openActions("m1"), "action_reply");
  ASSERT_TRUE(waitFor([&] { return state().replyToId == QString("m1"); }));
  EXPECT_TRUE(screen->replyBar()->isVisible());
}

// Dismissing the unnamed confirmation sends nothing, checked after a 50 ms wait; confirming sends
// one DELETE and removes the message from the state.
TEST_F(MessageActionsTest, DeleteAsksFirstAndSendsOnlyOnConfirmation) {
  openScreen({messageJson("m1", "u1", "我的")});
  http.on("DELETE", "/api/v1/messages/m1", ScriptedReply::empty());
  click(openActions("m1"), "action_delete");
  AppDialog* confirm = waitDialog("");
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm->title(), "删除这条消息？");
  EXPECT_EQ(confirm->message(), "删除后其他成员也将看不到此消息。");
  confirm->dismiss();
  QTest::qWait(50);
  EXPECT_EQ(requests("DELETE", "/api/v1/messages/m1"), 0);

  click(openActions("m1"), "action_delete");
  confirm = waitDialog("");
  ASSERT_NE(confirm, nullptr);
  click(confirm, "confirmButton");
  ASSERT_TRUE(waitFor([&] { return state().messages.isEmpty(); }));
  EXPECT_EQ(requests("DELETE", "/api/v1/messages/m1"), 1);
}

// A quick reaction follows the message's own flag: with `me` true on m1 it sends DELETE, with `me`
// false on m2 it sends POST, each with the emoji as the body.
TEST_F(MessageActionsTest, AQuickReactionTogglesTheUsersOwn) {
  Json mine = messageJson("m1", "u2", "点赞");
  mine["reactions"] = Json::array({{{"emoji", "❤️"}, {"count", 1}, {"me", true}}});
  Json theirs = messageJson("m2", "u2", "也点赞");
  theirs["reactions"] = Json::array({{{"emoji", "❤️"}, {"count", 1}, {"me", false}}});
  openScreen({mine, theirs});
  http.on("DELETE", "/api/v1/messages/m1/reactions", ScriptedReply::json({{"data", messageJson("m1", "u2", "点赞")}}));
  http.on("POST", "/api/v1/messages/m2/reactions", ScriptedReply::json({{"data", messageJson("m2", "u2", "也点赞")}}));
  reaction(openActions("m1"), "❤️")->click();
  ASSERT_TRUE(waitFor([&] { return requests("DELETE", "/api/v1/messages/m1/reactions") == 1; }));
  EXPECT_EQ(lastRequest("DELETE", "/api/v1/messages/m1/reactions").json(), (Json{{"emoji", "❤️"}}));
  reaction(openActions("m2"), "❤️")->click();
  ASSERT_TRUE(waitFor([&] { return requests("POST", "/api/v1/messages/m2/reactions") == 1; }));
  EXPECT_EQ(lastRequest("POST", "/api/v1/messages/m2/reactions").json(), (Json{{"emoji", "❤️"}}));
}

TEST_F(MessageActionsTest, EditSendsTheTrimmedTextAndNothingForBlanks) {
  openScreen({messageJson("m1", "u1", "旧的")});
  http.on("PATCH", "/api/v1/messages/m1", ScriptedReply::json({{"data", messageJson("m1", "u1", "新的")}}));
  click(openActions("m1"), "action_edit");
  AppDialog* dialog = waitDialog("messageEditDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->title(), "编辑消息");
  auto* field = dialog->findChild<AppTextArea*>("editField");
  EXPECT_EQ(field->text(), "旧的");
  // The counter reads length over limit: 2/2000 for the two-character body.
  EXPECT_EQ(field->counterText(), "2/2000");
  EXPECT_EQ(field->editor()->placeholderText(), "修改消息内容");
  ASSERT_TRUE(waitFor([&] { return field->editor()->hasFocus(); }));
  // The field takes no more than 2000 characters.
  field->editor()->selectAll();
  QTest::keyClicks(field->editor(), QString(2001, QLatin1Char('x')).left(30));
  // Text past the limit is cut, so inserting 2100 characters leaves exactly 2000.
  field->editor()->insertPlainText(QString(2100, QLatin1Char('y')));
  EXPECT_EQ(field->text().size(), 2000);
  EXPECT_EQ(field->counterText(), "2000/2000");
  // A blank body sends no PATCH at all, checked after a 50 ms wait.
  field->setText("   ");
  click(dialog, "saveButton");
  QTest::qWait(50);
  EXPECT_EQ(requests("PATCH", "/api/v1/messages/m1"), 0);

  click(openActions("m1"), "action_edit");
  dialog = waitDialog("messageEditDialog");
  dialog->findChild<AppTextArea*>("editField")->setText("  新的 ");
  shoot("message-edit-dialog");
  click(dialog, "saveButton");
  ASSERT_TRUE(waitFor([&] { return requests("PATCH", "/api/v1/messages/m1") == 1; }));
  // The body arrives trimmed, and the state then takes the server's reply.
  EXPECT_EQ(lastRequest("PATCH", "/api/v1/messages/m1").json(), (Json{{"body", "新的"}}));
  ASSERT_TRUE(waitFor([&] { return state().messages.at(0).body == "新的"; }));

  // An unchanged text is sent as well.
  click(openActions("m1"), "action_edit");
  dialog = waitDialog("messageEditDialog");
  click(dialog, "saveButton");
  // The second PATCH of this test; the first was the trimmed edit.
  ASSERT_TRUE(waitFor([&] { return requests("PATCH", "/api/v1/messages/m1") == 2; }));
}

// The reason is capped at 255 characters and the details at 2000; a blank reason raises a notice
// and sends no report.
TEST_F(MessageActionsTest, AReportNeedsAReasonAndSaysHowItWent) {
  openScreen({messageJson("42", "u2", "骚扰"), messageJson("m7", "u2", "广告")});
  click(openActions("42"), "action_report");
  AppDialog* dialog = waitDialog("messageReportDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->title(), "举报消息");
  auto* reason = dialog->findChild<AppTextField*>("reasonField");
  EXPECT_EQ(reason->label(), "原因");
  EXPECT_EQ(reason->editor()->maxLength(), 255);
  EXPECT_EQ(dialog->findChild<AppTextArea*>("detailsField")->maxLength(), 2000);
  ASSERT_TRUE(waitFor([&] { return reason->editor()->hasFocus(); }));
  reason->setText("   ");
  click(dialog, "submitButton");
  ASSERT_TRUE(waitFor([&] { return notice() == "请填写举报原因"; }));
  EXPECT_EQ(requests("POST", "/api/v1/reports"), 0);

  // Cancelled: nothing at all, whatever was typed.
  click(openActions("42"), "action_report");
  dialog = waitDialog("messageReportDialog");
  dialog->findChild<AppTextField*>("reasonField")->setText("垃圾信息");
  // The first text button of the report dialog is clicked, and no report follows even though a
  // reason was typed.
  dialog->findChildren<AppTextButton*>().first()->click();
  QTest::qWait(50);
  EXPECT_EQ(requests("POST", "/api/v1/reports"), 0);

  // A 201 with no body counts as success.
  http.on("POST", "/api/v1/reports", ScriptedReply::empty(201));
  click(openActions("42"), "action_report");
  dialog = waitDialog("messageReportDialog");
  dialog->findChild<AppTextField*>("reasonField")->setText(" 骚扰 ");
  dialog->findChild<AppTextArea*>("detailsField")->setText("  多次私信  ");
  shoot("message-report-dialog");
  click(dialog, "submitButton");
  ASSERT_TRUE(waitFor([&] { return notice() == "已提交举报"; }));
  // Reason and details are trimmed, and the id "42", made of digits, is sent as the number 42; the
  // second report shows "m7" staying a string and the untouched details left out of the body.
  EXPECT_EQ(lastRequest("POST", "/api/v1/reports").json(),
            (Json{{"target_type", "message"}, {"target_id", 42}, {"reason", "骚扰"}, {"details", "多次私信"}}));

  // On 422 the notice shows the message text from the server's error body.
  http.on("POST", "/api/v1/reports", ScriptedReply::json(422, {{"message", "已经举报过了"}}));
  click(openActions("m7"), "action_report");
  dialog = waitDialog("messageReportDialog");
  dialog->findChild<AppTextField*>("reasonField")->setText("广告");
  click(dialog, "submitButton");
  ASSERT_TRUE(waitFor([&] { return notice() == "已经举报过了"; }));
  EXPECT_EQ(lastRequest("POST", "/api/v1/reports").json(),
            (Json{{"target_type", "message"}, {"target_id", "m7"}, {"reason", "广告"}}));
  // The report leaves the channel state alone.
  EXPECT_FALSE(state().error.has_value());
}

// Destroying the screen while its delete confirmation is open leaves the dialog alive, and
// confirming it afterwards sends no DELETE.
TEST_F(MessageActionsTest, AScreenClosedUnderADialogDoesNothingWithItsAnswer) {
  openScreen({messageJson("m1", "u1", "我的")});
  click(openActions("m1"), "action_delete");
  AppDialog* confirm = waitDialog("");
  ASSERT_NE(confirm, nullptr);
  // The dialog lives on the window's layer: it outlasts the screen.
  QPointer<AppDialog> open(confirm);
  screen.reset();
  ASSERT_TRUE(open);
  click(confirm, "confirmButton");
  QTest::qWait(50);
  EXPECT_EQ(requests("DELETE", "/api/v1/messages/m1"), 0);
}

// The search sheet takes 0.72 of the window height and starts idle with the query field focused.
TEST_F(MessageActionsTest, SearchShowsEachOfItsViews) {
  openScreen({messageJson("m1", "u2", "你好")});
  QTest::mouseClick(screen->findChild<QAbstractButton*>("SearchButton"), Qt::LeftButton);
  AppDialog* sheet = waitDialog("messageSearchSheet");
  ASSERT_NE(sheet, nullptr);
  EXPECT_DOUBLE_EQ(sheet->sheetHeightFraction(), 0.72);
  auto* panel = sheet->findChild<MessageSearchPanel*>();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->viewShown(), "idle");
  EXPECT_EQ(panel->queryField()->placeholderText(), "搜索频道消息");
  EXPECT_EQ(panel->searchButton()->toolTip(), "搜索");
  ASSERT_TRUE(waitFor([&] { return panel->queryField()->hasFocus(); }));

  // Blanks: back to the start, nothing sent.
  panel->queryField()->setText("   ");
  QTest::keyClick(panel->queryField(), Qt::Key_Return);
  EXPECT_EQ(panel->viewShown(), "idle");
  EXPECT_EQ(requests("GET", "/api/v1/channels/c1/messages/search"), 0);

  // The 200 ms delay keeps the reply pending long enough to see the searching view and the
  // disabled button.
  http.on("GET", "/api/v1/channels/c1/messages/search",
          ScriptedReply::json({{"data", Json::array()}}).withDelay(std::chrono::milliseconds(200)));
  panel->queryField()->setText("  没有 ");
  panel->searchButton()->click();
  EXPECT_EQ(panel->viewShown(), "searching");
  EXPECT_FALSE(panel->searchButton()->isEnabled());
  ASSERT_TRUE(waitFor([&] { return panel->viewShown() == "none"; }));
  // The query is trimmed before it goes into the q parameter, and an empty data array gives the
  // "none" view.
  EXPECT_EQ(lastRequest("GET", "/api/v1/channels/c1/messages/search").queryItem("q"), "没有");
  EXPECT_TRUE(panel->searchButton()->isEnabled());

  Json image = messageJson("m9", "u2", "");
  image["image"] = {{"url", "https://img.example/p.png"}};
  // Three results of different kinds: a body of several lines, an image with an empty body, and an
  // own message with an empty body, each of which must get an entry.
  http.on("GET", "/api/v1/channels/c1/messages/search",
          ScriptedReply::json({{"data", Json::array({messageJson("m5", "u2", "你好呀\n第二行\n第三行很长很长"), image,
                                                     messageJson("m6", "u1", "")})}}));
  panel->queryField()->setText("你好");
  QTest::keyClick(panel->queryField(), Qt::Key_Return);
  ASSERT_TRUE(waitFor([&] { return panel->viewShown() == "results"; }));
  ASSERT_EQ(panel->resultEntries().size(), 3);
  EXPECT_EQ(panel->results()[0].id, "m5");
  // The results fill the sheet: every entry shows, none hidden behind a short viewport.
  auto* resultsArea = panel->findChild<QWidget*>("searchResults");
  ASSERT_NE(resultsArea, nullptr);
  // The results area must take more than half the sheet, and each entry's bottom-right corner must
  // fall inside it.
  EXPECT_GT(resultsArea->height(), sheet->height() / 2);
  for (QWidget* entry : panel->resultEntries()) {
    EXPECT_TRUE(resultsArea->rect().contains(entry->mapTo(resultsArea, entry->rect().bottomRight())));
  }
  shoot("message-search-results");

  // A 500 switches the panel to the error view with the server's message and clears the earlier
  // results.
  http.on("GET", "/api/v1/channels/c1/messages/search", ScriptedReply::json(500, {{"message", "搜索服务不可用"}}));
  panel->searchButton()->click();
  ASSERT_TRUE(waitFor([&] { return panel->viewShown() == "error"; }));
  EXPECT_EQ(panel->errorText(), "搜索服务不可用");
  EXPECT_TRUE(panel->results().isEmpty());
  // The channel state records it too, for the banner once the sheet is gone.
  EXPECT_EQ(state().error, QString("搜索服务不可用"));

  http.on("GET", "/api/v1/channels/c1/messages/search",
          ScriptedReply::json({{"data", Json::array({messageJson("m5", "u2", "你好呀")})}}));
  panel->searchButton()->click();
  ASSERT_TRUE(waitFor([&] { return panel->viewShown() == "results"; }));
  QWidget* entry = panel->resultEntries().first();
  // Clicking a result entry closes the sheet.
  QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
  EXPECT_TRUE(sheet->isClosed());
}

// The search reply is delayed 150 ms and the sheet is dismissed before it arrives.
TEST_F(MessageActionsTest, ASearchSheetClosedMidSearchDropsTheAnswer) {
  openScreen({messageJson("m1", "u2", "你好")});
  screen->actions()->showSearch();
  AppDialog* sheet = waitDialog("messageSearchSheet");
  ASSERT_NE(sheet, nullptr);
  auto* panel = sheet->findChild<MessageSearchPanel*>();
  http.on("GET", "/api/v1/channels/c1/messages/search",
          ScriptedReply::json({{"data", Json::array({messageJson("m5", "u2", "你好呀")})}}).withDelay(std::chrono::milliseconds(150)));
  panel->queryField()->setText("你好");
  panel->runSearch();
  sheet->dismiss();
  ASSERT_TRUE(waitFor([&] { return requests("GET", "/api/v1/channels/c1/messages/search") == 1; }));
  // Waiting 250 ms lets the late reply land; the new sheet below must still be idle with an empty
  // query, so that answer reached it nowhere.
  QTest::qWait(250);
  // A new sheet starts empty.
  screen->actions()->showSearch();
  sheet = waitDialog("messageSearchSheet");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->findChild<MessageSearchPanel*>()->viewShown(), "idle");
  EXPECT_TRUE(sheet->findChild<MessageSearchPanel*>()->queryField()->text().isEmpty());
}

}  // namespace
}  // namespace qorvel
