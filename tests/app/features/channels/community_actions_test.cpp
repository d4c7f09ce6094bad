/*
 * Tests CommunityActions on the desktop workspace screen. Each action opens a prompt,
 * confirmation, sheet or dialog, sends a request to `server`, and then posts a notice, refetches
 * the list through `fetch`, and updates the workspace selection and the stored UserPreferences.
 * The fixture swaps in PathPicker so avatar uploads read a chosen file, and starts every test 1300
 * wide with twoCommunities loaded. Its helpers wait on the top dialog of the screen's dialog
 * layer, answer or refuse it, and poll the notice bar. Tests usually script a route, start an
 * action, drive the dialog, and wait for the notice before reading server.lastRequest, fetch
 * counters and preferences.
 */
#include "base/errors/errors.h"
#include "core/images/image_file_picker.h"
#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/overlay/app_notice.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_text_field.h"
#include "features/channels/actions/channel_edit_dialog.h"
#include "features/channels/actions/community_actions.h"
#include "features/channels/actions/community_actions_sheet.h"
#include "features/channels/channel_list.h"
#include "features/channels/clickable_row.h"
#include "features/room/voice_room_controller.h"
#include "tests/app/features/channels/workspace_screen_fixture.h"
#include "tests/app/support/image_fixtures.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace qorvel::test {
namespace {

// Hands back whatever `path` holds when the coroutine runs; tests reset it to act as a cancelled
// pick.
class PathPicker : public ImageFilePicker {
 public:
  std::optional<QString> path;
  QCoro::Task<std::optional<QString>> pickImageFile(QStringList) override {
    const std::optional<QString> picked = path;
    co_return picked;
  }
};

class CommunityActionsTest : public WorkspaceScreenFixture {
 protected:
  std::shared_ptr<PathPicker> picker = std::make_shared<PathPicker>();
  QTemporaryDir files;

  // The override returns another shared_ptr to the same PathPicker, so setting picker->path in a
  // test changes what the actions receive.
  std::vector<state::Override> extraOverrides() override {
    auto shared = picker;
    return {imageFilePickerProvider.overrideWith(
        [shared](state::Ref&) { return std::shared_ptr<ImageFilePicker>(shared); })};
  }
  // Every test starts with twoCommunities at desktop width 1300, so "own" is the selected
  // community and nothing is focused until a test focuses something.
  void SetUp() override {
    WorkspaceScreenFixture::SetUp();
    fetch.next = twoCommunities();
    show(1300);
  }

  CommunityActions& actions() { return screen->actions(); }
  // A dialog that reports isClosed counts as none, so dialogClosed succeeds once closing has
  // begun, even while the dialog is still on the layer.
  AppDialog* top() {
    AppDialogLayer* layer = AppDialogLayer::existing(screen.get());
    AppDialog* dialog = layer ? layer->topDialog() : nullptr;
    return dialog && !dialog->isClosed() ? dialog : nullptr;
  }
  // The open dialog named `name`, after waiting for it.
  AppDialog* awaitDialog(const char* name) {
    (void)QTest::qWaitFor([&] { return top() && top()->objectName() == QLatin1String(name); }, 3000);
    // The wait's result is ignored on purpose; if the timeout passes, this re-check returns null
    // and the caller's ASSERT_NE reports it.
    AppDialog* dialog = top();
    return dialog && dialog->objectName() == QLatin1String(name) ? dialog : nullptr;
  }
  bool dialogClosed() {
    return QTest::qWaitFor([&] { return top() == nullptr; }, 3000);
  }
  // Types into the open prompt and confirms it.
  void answerPrompt(const QString& text) {
    AppDialog* prompt = awaitDialog("actionPrompt");
    ASSERT_NE(prompt, nullptr);
    prompt->findChild<AppTextField*>()->setText(text);
    prompt->findChild<AppButton*>(QStringLiteral("promptConfirm"))->click();
    ASSERT_TRUE(dialogClosed());
  }
  // Confirmations are found by their empty object name. yes clicks "confirmButton", and no
  // dismisses the dialog without choosing.
  void confirm(bool yes) {
    AppDialog* dialog = awaitDialog("");
    ASSERT_NE(dialog, nullptr);
    if (yes)
      dialog->findChild<AppButton*>(QStringLiteral("confirmButton"))->click();
    else
      dialog->dismiss();
    ASSERT_TRUE(dialogClosed());
  }
  QString notice() { return AppNoticeBar::forWindow(screen.get())->text(); }
  bool awaitNotice(const QString& text) {
    return QTest::qWaitFor([&] { return notice() == text; }, 3000);
  }
  // Spins until `count` requests arrived, then a little longer for their effects.
  void awaitRequests(int count) {
    ASSERT_TRUE(server.waitForRequests(count));
    QTest::qWait(50);
  }
  // community() dereferences without a check, so callers pass only ids present in twoCommunities.
  // channel() returns a default Channel when the id is not listed.
  const CommunitySummary& community(const char* id) { return *workspace().community(QString::fromLatin1(id)); }
  Channel channel(const char* id) {
    for (const Channel& c : workspace().channels())
      if (c.id == QLatin1String(id)) return c;
    return {};
  }
  UserPreferences preferences() { return container->read(userPreferencesProvider); }
};

// Flow: prompt, trimmed name posted, success notice, then exactly one refetch. The new community
// "fresh" is selected with its first text channel f2 focused, although voice f1 comes first in the
// list. lastCommunityId becomes "fresh".
TEST_F(CommunityActionsTest, CreatingACommunitySelectsItOnceTheNewListArrived) {
  server.on("POST", "/api/v1/communities", ScriptedReply::json(201, {{"data", {{"id", "fresh"}}}}));
  actions().createCommunity();
  AppDialog* prompt = awaitDialog("actionPrompt");
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->title(), "创建私人服务器");
  EXPECT_EQ(prompt->findChild<AppTextField*>()->label(), "服务器名称");
  EXPECT_EQ(prompt->findChild<AppButton*>(QStringLiteral("promptConfirm"))->label(), "创建");
  // Keyboard focus starts in the prompt's editor, so typing goes straight into the name.
  EXPECT_EQ(screen->window()->focusWidget(), prompt->findChild<AppTextField*>()->editor());

  QList<Channel> next = twoCommunities();
  next.append(workspaceChannel("f1", "fresh", "voice", "owner", "Fresh"));
  next.append(workspaceChannel("f2", "fresh", "text", "owner", "Fresh"));
  // The next list is set before answering so that the refetch returns a list containing "fresh";
  // the selection can only move to a community that is listed.
  fetch.next = next;
  const int fetches = fetch.fetches;
  // Surrounding spaces are trimmed, so "  新的小队 " is sent as "新的小队".
  answerPrompt(QStringLiteral("  新的小队 "));
  ASSERT_TRUE(awaitNotice(QStringLiteral("私人服务器创建成功")));
  EXPECT_EQ(server.lastRequest().verb, "POST");
  EXPECT_EQ(server.lastRequest().json(), Json({{"name", "新的小队"}}));
  EXPECT_EQ(fetch.fetches, fetches + 1);
  ASSERT_NE(workspace().selectedCommunity(), nullptr);
  EXPECT_EQ(workspace().selectedCommunity()->id, "fresh");
  ASSERT_TRUE(workspace().focusedChannel().has_value());
  EXPECT_EQ(workspace().focusedChannel()->id, "f2");  // its first text channel
  EXPECT_EQ(preferences().lastCommunityId, "fresh");
}

// Three ways out are tried in turn: a blank answer, the cancel text button, and Escape. None of
// them reaches the server.
TEST_F(CommunityActionsTest, ABlankOrCancelledPromptSendsNothing) {
  actions().createCommunity();
  answerPrompt(QStringLiteral("   "));
  actions().createVoiceChannel(QStringLiteral("own"));
  AppDialog* prompt = awaitDialog("actionPrompt");
  ASSERT_NE(prompt, nullptr);
  prompt->findChild<AppTextButton*>()->click();  // "取消"
  ASSERT_TRUE(dialogClosed());
  actions().joinCommunity();
  ASSERT_NE(awaitDialog("actionPrompt"), nullptr);
  QTest::keyClick(top(), Qt::Key_Escape);
  ASSERT_TRUE(dialogClosed());
  QTest::qWait(50);
  EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(CommunityActionsTest, EnterInThePromptConfirmsIt) {
  // Return in the editor confirms just as the button does. The body carries "type": "voice"
  // alongside the name, and the current selection and focus are left alone.
  server.on("POST", "/api/v1/communities/own/channels", ScriptedReply::json(201, {{"data", {{"id", "v9"}}}}));
  actions().createVoiceChannel(QStringLiteral("own"));
  AppDialog* prompt = awaitDialog("actionPrompt");
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->title(), "创建语音频道");
  EXPECT_EQ(prompt->findChild<AppTextField*>()->label(), "语音频道名称");
  QLineEdit* editor = prompt->findChild<AppTextField*>()->editor();
  QTest::keyClicks(editor, QStringLiteral("squad 2"));
  QTest::keyClick(editor, Qt::Key_Return);
  ASSERT_TRUE(awaitNotice(QStringLiteral("语音频道创建成功")));
  EXPECT_EQ(server.lastRequest().json(), Json({{"name", "squad 2"}, {"type", "voice"}}));
  // The selection stays where it was.
  EXPECT_EQ(workspace().selectedCommunity()->id, "own");
  EXPECT_FALSE(workspace().focusedChannel().has_value());
}

// A 422 reply's message is shown as the notice word for word, and no refetch follows.
TEST_F(CommunityActionsTest, AFailedCreationShowsTheServerTextAndRefreshesNothing) {
  server.on("POST", "/api/v1/communities", ScriptedReply::json(422, {{"message", "每位用户最多创建一个私人服务器"}}));
  const int fetches = fetch.fetches;
  actions().createCommunity();
  answerPrompt(QStringLiteral("第二个"));
  ASSERT_TRUE(awaitNotice(QStringLiteral("每位用户最多创建一个私人服务器")));
  EXPECT_EQ(fetch.fetches, fetches);
  EXPECT_EQ(workspace().selectedCommunity()->id, "own");
}

// The code is taken from the pasted link and upper-cased, so a link ending in "night42" posts to
// the NIGHT42 join route. The joined community is then selected with j1 focused.
TEST_F(CommunityActionsTest, JoiningWithALinkJoinsItsUpperCasedCodeAndSelectsTheCommunity) {
  server.on("POST", "/api/v1/invites/NIGHT42/join", ScriptedReply::json({{"data", {{"id", "joined"}}}}));
  actions().joinCommunity();
  AppDialog* prompt = awaitDialog("actionPrompt");
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->title(), "加入服务器");
  EXPECT_EQ(prompt->findChild<AppTextField*>()->label(), "频道码或邀请链接");
  answerPrompt(QStringLiteral("https://example.test/join/night42"));
  ASSERT_TRUE(awaitNotice(QStringLiteral("已加入私人服务器")));
  EXPECT_EQ(server.lastRequest().rawPath, "/api/v1/invites/NIGHT42/join");
  EXPECT_EQ(workspace().selectedCommunity()->id, "joined");
  EXPECT_EQ(workspace().focusedChannel()->id, "j1");
}

TEST_F(CommunityActionsTest, RenamingToTheSameNameOrBlanksSendsNothing) {
  // The prompt is prefilled with "Nightfall". An identical answer, the same name with spaces
  // around it, and a blank answer all close the prompt without a request.
  for (const QString& answer : {QStringLiteral("Nightfall"), QStringLiteral(" Nightfall "), QStringLiteral("  ")}) {
    actions().renameCommunity(community("own"));
    AppDialog* prompt = awaitDialog("actionPrompt");
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->title(), "修改服务器名称");
    EXPECT_EQ(prompt->findChild<AppTextField*>()->text(), "Nightfall");
    EXPECT_EQ(prompt->findChild<AppButton*>(QStringLiteral("promptConfirm"))->label(), "保存");
    answerPrompt(answer);
  }
  QTest::qWait(50);
  EXPECT_EQ(server.requestCount(), 0);
}

// The rename is sent with PATCH and the trimmed name. The refetch can land after the notice, so it
// is waited for separately.
TEST_F(CommunityActionsTest, RenamingSendsTheNewNameAndRefreshes) {
  server.on("PATCH", "/api/v1/communities/own", ScriptedReply::json({{"data", {{"id", "own"}}}}));
  const int fetches = fetch.fetches;
  actions().renameCommunity(community("own"));
  answerPrompt(QStringLiteral(" 夜航 "));
  ASSERT_TRUE(awaitNotice(QStringLiteral("服务器已更名为「夜航」")));
  EXPECT_EQ(server.lastRequest().verb, "PATCH");
  EXPECT_EQ(server.lastRequest().json(), Json({{"name", "夜航"}}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return fetch.fetches == fetches + 1; }, 2000));
}

TEST_F(CommunityActionsTest, AChangedPictureIsUploadedAsTheAvatarField) {
  // A 2048×1024 PNG is uploaded as the "avatar" part named "pic.jpg" and re-encoded as JPEG. It
  // arrives at 1024×512, so its aspect ratio is kept.
  picker->path = writeFile(files.filePath("pic.png"), solidPng(QSize(2048, 1024), Qt::red));
  server.on("POST", "/api/v1/communities/own/avatar",
            ScriptedReply::json({{"data", {{"avatar_url", "https://img.test/a.jpg"}}}}));
  actions().uploadCommunityAvatar(community("own"));
  ASSERT_TRUE(awaitNotice(QStringLiteral("服务器头像已更新")));
  const std::optional<MultipartPart> part = server.lastRequest().part(QStringLiteral("avatar"));
  ASSERT_TRUE(part.has_value());
  EXPECT_EQ(part->fileName, "pic.jpg");
  const QImage sent = QImage::fromData(part->data, "JPEG");  // re-encoded as JPEG
  EXPECT_EQ(sent.size(), QSize(1024, 512));
}

TEST_F(CommunityActionsTest, APictureThatFailsPreparationShowsItsOwnText) {
  // The file's bytes are not an image, so preparation fails. The notice must be its own text
  // rather than kGenericFailureText, and nothing is sent; the longer 5000 ms wait allows for the
  // preparation step.
  picker->path = writeFile(files.filePath("broken.png"), QByteArray("not an image at all"));
  actions().uploadCommunityAvatar(community("own"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !notice().isEmpty(); }, 5000));
  EXPECT_NE(notice(), kGenericFailureText);
  EXPECT_EQ(server.requestCount(), 0);
}

// An empty pick ends the action quietly, with no request and no notice.
TEST_F(CommunityActionsTest, ACancelledPickSendsNothing) {
  picker->path.reset();
  actions().uploadCommunityAvatar(community("own"));
  QTest::qWait(100);
  EXPECT_EQ(server.requestCount(), 0);
  EXPECT_TRUE(notice().isEmpty());
}

TEST_F(CommunityActionsTest, TheInviteDialogShowsCodeAndLinkAndCopyingClosesIt) {
  server.on("GET", "/api/v1/communities/own/invite",
            ScriptedReply::json({{"data", {{"code", "NIGHTOWL"}, {"url", "https://web.test/join/NIGHTOWL"}}}}));
  // Each row names a copy button and the text it must leave on the clipboard.
  struct Row {
    const char* button;
    const char* copied;
  };
  // Both passes reopen the dialog from the same invite reply. Each copy closes the dialog and
  // shows no notice.
  for (const Row& row : {Row{"copyInviteCode", "NIGHTOWL"}, Row{"copyInviteLink", "https://web.test/join/NIGHTOWL"}}) {
    // The pane's invite builds the community from its channel.
    actions().showInvite(channel("t1"));
    AppDialog* dialog = awaitDialog("inviteDialog");
    ASSERT_NE(dialog, nullptr);
    // The title uses the community name, Nightfall, taken from channel t1.
    EXPECT_EQ(dialog->title(), "邀请加入Nightfall");
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("inviteCode"))->text(), "NIGHTOWL");
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("inviteLink"))->text(), "https://web.test/join/NIGHTOWL");
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("inviteCode"))->textInteractionFlags() &
                Qt::TextSelectableByMouse);
    dialog->findChild<QAbstractButton*>(QString::fromLatin1(row.button))->click();
    ASSERT_TRUE(dialogClosed());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), row.copied);
  }
  EXPECT_EQ(server.lastRequest().rawPath, "/api/v1/communities/own/invite");
  EXPECT_TRUE(notice().isEmpty());
}

TEST_F(CommunityActionsTest, AnInviteWithoutALinkShowsAnErrorInsteadOfADialog) {
  // The reply carries a code but no url, which is treated as invalid: an error notice appears and
  // no dialog opens.
  server.on("GET", "/api/v1/communities/joined/invite", ScriptedReply::json({{"data", {{"code", "X1"}}}}));
  actions().showInviteForCommunity(community("joined"));
  ASSERT_TRUE(awaitNotice(QStringLiteral("服务器未返回有效的邀请码")));
  EXPECT_EQ(top(), nullptr);
}

// A menu code paired with the muted flag and notify_level it must send and the notice it must
// show.
struct MuteRow {
  const char* code;
  bool muted;
  const char* level;
  const char* notice;
};

class ChannelMuteTest : public CommunityActionsTest, public ::testing::WithParamInterface<MuteRow> {};

// The PUT body pairs the flag with a level: "mute" sends muted true with "none", and "unmute"
// sends muted false with "all". Each is followed by one refetch.
TEST_P(ChannelMuteTest, TheMenuCodeSetsTheFlagAndLevel) {
  server.on("PUT", "/api/v1/channels/t1/notification",
            ScriptedReply::json({{"data", {{"channel_id", "t1"}, {"muted", GetParam().muted}}}}));
  const int fetches = fetch.fetches;
  actions().runChannelMenuEntry(QString::fromLatin1(GetParam().code), channel("t1"));
  ASSERT_TRUE(awaitNotice(QString::fromUtf8(GetParam().notice)));
  EXPECT_EQ(server.lastRequest().json(), Json({{"muted", GetParam().muted}, {"notify_level", GetParam().level}}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return fetch.fetches == fetches + 1; }, 2000));
}

INSTANTIATE_TEST_SUITE_P(Codes, ChannelMuteTest,
                         ::testing::Values(MuteRow{"mute", true, "none", "已静音该频道"},
                                           MuteRow{"unmute", false, "all", "已恢复频道通知"}));

// An unrecognised code such as "archive" opens nothing and sends nothing.
TEST_F(CommunityActionsTest, AnUnknownMenuCodeDoesNothing) {
  actions().runChannelMenuEntry(QStringLiteral("archive"), channel("t1"));
  QTest::qWait(50);
  EXPECT_EQ(top(), nullptr);
  EXPECT_EQ(server.requestCount(), 0);
}

// A blank name leaves the dialog open and sends nothing. After that the name is trimmed, and a
// description made only of whitespace is sent as JSON null. A successful edit shows no notice but
// still refetches.
TEST_F(CommunityActionsTest, TheEditDialogKeepsABlankNameOpenAndSendsABlankDescriptionAsNull) {
  server.on("PUT", "/api/v1/channels/t1", ScriptedReply::json({{"data", {{"id", "t1"}}}}));
  Channel t1 = channel("t1");
  actions().runChannelMenuEntry(QStringLiteral("rename"), t1);
  AppDialog* dialog = awaitDialog("channelEditDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->title(), "编辑频道资料");
  EXPECT_EQ(dialog->preferredWidth(), 420);
  auto* name = dialog->findChild<AppTextField*>(QStringLiteral("channelNameField"));
  auto* description = dialog->findChild<QPlainTextEdit*>(QStringLiteral("channelDescriptionField"));
  EXPECT_EQ(name->text(), t1.name);
  EXPECT_EQ(description->placeholderText(), "说明这个频道适合聊什么");
  // The name editor itself caps input at 32 characters.
  EXPECT_EQ(name->editor()->maxLength(), 32);

  name->setText(QStringLiteral("   "));
  dialog->findChild<AppButton*>(QStringLiteral("channelEditSave"))->click();
  QTest::qWait(50);
  EXPECT_EQ(top(), dialog);  // still open
  EXPECT_EQ(server.requestCount(), 0);

  name->setText(QStringLiteral(" 攻略区 "));
  description->setPlainText(QStringLiteral("  \n "));
  const int fetches = fetch.fetches;
  dialog->findChild<AppButton*>(QStringLiteral("channelEditSave"))->click();
  ASSERT_TRUE(dialogClosed());
  awaitRequests(1);
  EXPECT_EQ(server.lastRequest().verb, "PUT");
  EXPECT_EQ(server.lastRequest().json(), Json({{"name", "攻略区"}, {"description", nullptr}}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return fetch.fetches == fetches + 1; }, 2000));
  EXPECT_TRUE(notice().isEmpty());
}

// Typing 40 characters keeps 32 and shows "32/32". Setting 300 characters in code keeps 255 and
// shows "255/255", so the description cap also applies to text set directly. Dismissing the dialog
// sends nothing.
TEST_F(CommunityActionsTest, TheEditDialogFieldsTakeNoMoreThanTheirLimitsAndCount) {
  actions().editChannel(channel("t1"));
  AppDialog* dialog = awaitDialog("channelEditDialog");
  ASSERT_NE(dialog, nullptr);
  auto* name = dialog->findChild<AppTextField*>(QStringLiteral("channelNameField"));
  auto* description = dialog->findChild<QPlainTextEdit*>(QStringLiteral("channelDescriptionField"));
  name->editor()->clear();
  QTest::keyClicks(name->editor(), QString(40, QLatin1Char('n')));
  EXPECT_EQ(name->text().size(), 32);
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("channelNameCounter"))->text(), "32/32");
  description->setPlainText(QString(300, QLatin1Char('d')));
  EXPECT_EQ(description->toPlainText().size(), 255);
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("channelDescriptionCounter"))->text(), "255/255");
  dialog->dismiss();
  ASSERT_TRUE(dialogClosed());
  QTest::qWait(50);
  EXPECT_EQ(server.requestCount(), 0);
}

// Entering v1 stores it as the last channel. After the confirmed delete, the focused and opened
// ids and lastChannelId are cleared, while lastCommunityId stays "own" and the content area
// returns to "landing-own".
TEST_F(CommunityActionsTest, DeletingTheFocusedAndOpenedChannelClearsBothAndTheStoredChannel) {
  server.on("DELETE", "/api/v1/channels/v1", ScriptedReply::empty());
  const Channel v1 = channel("v1");
  workspace().enterChannel(v1, /*navigate=*/false);
  ASSERT_EQ(workspace().openedChannel()->id, "v1");
  ASSERT_EQ(preferences().lastChannelId, "v1");

  actions().runChannelMenuEntry(QStringLiteral("delete"), v1);
  AppDialog* dialog = awaitDialog("");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->title(), QStringLiteral("删除“") + v1.name + QStringLiteral("”？"));
  EXPECT_EQ(dialog->message(), "频道内成员将被断开，相关消息也会被删除。此操作无法撤销。");
  EXPECT_EQ(dialog->findChild<AppButton*>(QStringLiteral("confirmButton"))->label(), "删除频道");
  QList<Channel> rest = twoCommunities();
  // v1 is entry 1 of twoCommunities; it is dropped from the next list so the refetch no longer
  // contains the deleted channel.
  rest.removeAt(1);
  fetch.next = rest;
  confirm(true);
  // The opened room makes requests of its own; the deletion is one of them.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (const RecordedRequest& r : server.requests())
          if (r.verb == "DELETE" && r.rawPath == "/api/v1/channels/v1") return true;
        return false;
      },
      3000));
  QTest::qWait(50);
  EXPECT_EQ(workspace().state().focusedChannelId, std::nullopt);
  EXPECT_EQ(workspace().state().openedChannelId, std::nullopt);
  EXPECT_EQ(preferences().lastCommunityId, "own");
  EXPECT_EQ(preferences().lastChannelId, std::nullopt);
  EXPECT_TRUE(QTest::qWaitFor([&] { return screen->contentArea()->identity() == "landing-own"; }, 2000));
}

// With t2 focused, deleting v2 changes neither the focus nor lastChannelId.
TEST_F(CommunityActionsTest, DeletingAnotherChannelKeepsTheSelection) {
  server.on("DELETE", "/api/v1/channels/v2", ScriptedReply::empty());
  workspace().focusChannel(channel("t2"));
  actions().deleteChannel(channel("v2"));
  confirm(true);
  awaitRequests(1);
  EXPECT_EQ(workspace().state().focusedChannelId, "t2");
  EXPECT_EQ(preferences().lastChannelId, "t2");
}

// Refusing each of the three confirmation kinds in turn (delete a channel, leave, dissolve) must
// leave the request count at zero.
TEST_F(CommunityActionsTest, ARefusedConfirmationSendsNothing) {
  actions().deleteChannel(channel("v1"));
  confirm(false);
  actions().leaveCommunity(community("joined"));
  confirm(false);
  actions().deleteCommunity(community("own"));
  confirm(false);
  QTest::qWait(50);
  EXPECT_EQ(server.requestCount(), 0);
}

// dissolve chooses deleteCommunity over leaveCommunity. The rest of the row gives the expected
// route, confirmation texts and notice.
struct LeaveRow {
  bool dissolve;
  const char* community;
  const char* verb;
  const char* path;
  const char* title;
  const char* message;
  const char* confirmLabel;
  const char* notice;
};

class LeaveCommunityTest : public CommunityActionsTest, public ::testing::WithParamInterface<LeaveRow> {};

// The user focuses the community's first channel and sits in its voice room. statusAtRequest
// captures the room status whenever the server receives a request, so idle shows the room had been
// left by the time the last request arrived.
TEST_P(LeaveCommunityTest, LeavesTheVoiceRoomFirstThenClearsTheSelectionAndTheStoredPair) {
  const LeaveRow& row = GetParam();
  const QString id = QString::fromLatin1(row.community);
  server.on(row.verb, row.path, ScriptedReply::empty());
  const CommunitySummary summary = community(row.community);
  // Entry 1 of each community in twoCommunities is expected to be a voice channel, which the
  // assertion checks before it is used as the room.
  const Channel voice = summary.channels[1];
  ASSERT_EQ(voice.type, "voice");
  workspace().focusChannel(summary.channels[0]);
  container->notifier(voiceRoomProvider).setState(inRoom(voice));
  std::optional<VoiceConnectionStatus> statusAtRequest;
  const QMetaObject::Connection watch =
      QObject::connect(&server, &FakeHttpServer::requestReceived, &server,
                       [&](const RecordedRequest&) { statusAtRequest = container->read(voiceRoomProvider).status; });
  // The refetch waits, so the cleared selection can be seen before the new list repairs it.
  QList<Channel> rest;
  for (const Channel& c : twoCommunities())
    if (c.communityId != id) rest.append(c);
  fetch.next = rest;
  fetch.hold = true;

  if (row.dissolve)
    actions().deleteCommunity(summary);
  else
    actions().leaveCommunity(summary);
  AppDialog* dialog = awaitDialog("");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->title(), QString::fromUtf8(row.title));
  EXPECT_EQ(dialog->message(), QString::fromUtf8(row.message));
  EXPECT_EQ(dialog->findChild<AppButton*>(QStringLiteral("confirmButton"))->label(), QString::fromUtf8(row.confirmLabel));
  confirm(true);
  ASSERT_TRUE(awaitNotice(QString::fromUtf8(row.notice)));
  EXPECT_EQ(server.lastRequest().verb, row.verb);
  EXPECT_EQ(statusAtRequest, VoiceConnectionStatus::idle);
  EXPECT_EQ(workspace().state().selectedCommunityId, std::nullopt);
  EXPECT_EQ(workspace().state().focusedChannelId, std::nullopt);
  EXPECT_EQ(workspace().state().openedChannelId, std::nullopt);
  EXPECT_EQ(preferences().lastCommunityId, std::nullopt);
  EXPECT_EQ(preferences().lastChannelId, std::nullopt);
  // The lambda captures locals by reference, so the connection is dropped before they go out of
  // scope.
  QObject::disconnect(watch);

  // The next list selects its first community.
  fetch.release();
  // After the held refetch is released, the first community left in the list is selected.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace().listState().isLoading(); }, 2000));
  ASSERT_NE(workspace().selectedCommunity(), nullptr);
  EXPECT_EQ(workspace().selectedCommunity()->id, rest.front().communityId);
}

INSTANTIATE_TEST_SUITE_P(
    Both, LeaveCommunityTest,
    ::testing::Values(LeaveRow{false, "joined", "DELETE", "/api/v1/communities/joined/membership",
                               "退出“alpha squad”？",
                               "退出后该服务器会从你的列表中移除。若要再次进入，需要重新使用频道码加入。", "确认退出",
                               "已退出「alpha squad」"},
                      LeaveRow{true, "own", "DELETE", "/api/v1/communities/own", "解散“Nightfall”？",
                               "所有频道、成员关系和历史消息都会永久删除，邀请链接也会立即失效。", "确认解散",
                               "已解散「Nightfall」"}));

// The room v1 belongs to "own", so leaving "joined" leaves it connected.
TEST_F(CommunityActionsTest, LeavingAnotherCommunityLeavesTheVoiceRoomAlone) {
  server.on("DELETE", "/api/v1/communities/joined/membership", ScriptedReply::empty());
  container->notifier(voiceRoomProvider).setState(inRoom(channel("v1")));
  actions().leaveCommunity(community("joined"));
  confirm(true);
  ASSERT_TRUE(awaitNotice(QStringLiteral("已退出「alpha squad」")));
  EXPECT_EQ(container->read(voiceRoomProvider).status, VoiceConnectionStatus::connected);
}

// A failed leave shows the server's message. The focus on j1 and the stored community stay, and no
// refetch is made.
TEST_F(CommunityActionsTest, AFailedLeaveKeepsTheSelectionAndTheList) {
  server.on("DELETE", "/api/v1/communities/joined/membership", ScriptedReply::json(500, {{"message", "服务器开小差了"}}));
  workspace().focusChannel(channel("j1"));
  const int fetches = fetch.fetches;
  actions().leaveCommunity(community("joined"));
  confirm(true);
  ASSERT_TRUE(awaitNotice(QStringLiteral("服务器开小差了")));
  EXPECT_EQ(workspace().state().focusedChannelId, "j1");
  EXPECT_EQ(preferences().lastCommunityId, "joined");
  EXPECT_EQ(fetch.fetches, fetches);
}

TEST_F(CommunityActionsTest, AFailureWithoutAServerTextShowsTheGenericText) {
  // A dropped connection carries no server message, so the notice shows the transport's text.
  server.on("POST", "/api/v1/communities/own/channels", ScriptedReply::dropped());
  actions().createVoiceChannel(QStringLiteral("own"));
  answerPrompt(QStringLiteral("x"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !notice().isEmpty(); }, 3000));
  EXPECT_EQ(notice(), "请求失败");  // a failed request carries the transport's text
}

// The create reply is held until the screen has been destroyed. Releasing it afterwards must
// change neither the fetch count nor the stored community.
TEST_F(CommunityActionsTest, AResultArrivingAfterTheScreenWentIsDropped) {
  server.on("POST", "/api/v1/communities", ScriptedReply::json(201, {{"data", {{"id", "fresh"}}}}).held());
  actions().createCommunity();
  answerPrompt(QStringLiteral("迟到的"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() == 1; }, 3000));
  const int fetches = fetch.fetches;
  const std::optional<QString> stored = preferences().lastCommunityId;
  screen.reset();
  server.releaseHeld();
  QTest::qWait(100);
  EXPECT_EQ(fetch.fetches, fetches);
  EXPECT_EQ(preferences().lastCommunityId, stored);
}

// A role, the entry codes the community sheet must list for it in order, and the sheet's subtitle.
struct SheetRow {
  const char* role;
  QStringList codes;
  const char* kind;
};

class CommunitySheetEntriesTest : public ::testing::TestWithParam<SheetRow> {};

TEST_P(CommunitySheetEntriesTest, OffersTheRolesActions) {
  QStringList codes;
  for (const CommunitySheetEntry& entry : communitySheetEntries(QString::fromLatin1(GetParam().role)))
    codes << entry.code;
  EXPECT_EQ(codes, GetParam().codes);
  EXPECT_EQ(communitySheetSubtitle(QString::fromLatin1(GetParam().role)), QString::fromUtf8(GetParam().kind));
}

// Owner and admin also get rename, avatar and voice. Owner ends with delete and the others with
// leave, and an unlisted role such as "guest" is treated like member.
INSTANTIATE_TEST_SUITE_P(
    Roles, CommunitySheetEntriesTest,
    ::testing::Values(SheetRow{"owner", {"invite", "rename", "avatar", "voice", "delete"}, "我创建的私人服务器"},
                      SheetRow{"admin", {"invite", "rename", "avatar", "voice", "leave"}, "已加入的私人服务器"},
                      SheetRow{"member", {"invite", "leave"}, "已加入的私人服务器"},
                      SheetRow{"guest", {"invite", "leave"}, "已加入的私人服务器"}));

// The last owner entry, dissolve, and the member's leave entry are marked as danger, while invite
// is not.
TEST(CommunitySheetEntries, LabelsAndDangerEntries) {
  const QList<CommunitySheetEntry> owner = communitySheetEntries(QStringLiteral("owner"));
  EXPECT_EQ(owner[0].label, "邀请成员");
  EXPECT_EQ(owner[0].subtitle, "查看频道码与邀请链接");
  EXPECT_EQ(owner[1].label, "修改服务器名称");
  EXPECT_EQ(owner[2].label, "更换服务器头像");
  EXPECT_EQ(owner[3].label, "新建语音频道");
  EXPECT_EQ(owner[4].label, "解散私人服务器");
  EXPECT_TRUE(owner[4].danger);
  const QList<CommunitySheetEntry> member = communitySheetEntries(QStringLiteral("member"));
  EXPECT_EQ(member[1].label, "退出服务器");
  EXPECT_TRUE(member[1].danger);
  EXPECT_FALSE(member[0].danger);
}

// A member's sheet has no rename row, and its leave row opens the leave confirmation. The cancel
// row closes the sheet. The owner's rename row opens the rename prompt, and none of these steps
// sends a request.
TEST_F(CommunityActionsTest, TheSheetRunsTheChosenAction) {
  actions().showCommunityActions(community("joined"));
  AppDialog* sheet = awaitDialog("communityActionsSheet");
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->bottomSheet());
  EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("communitySheetName"))->text(), "alpha squad");
  EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("communitySheetKind"))->text(), "已加入的私人服务器");
  EXPECT_EQ(sheet->findChild<ClickableRow*>(QStringLiteral("communitySheet-rename")), nullptr);
  // save writes a screenshot of the member's sheet as it is open.
  save(QStringLiteral("community_actions_sheet_member"));
  sheet->findChild<ClickableRow*>(QStringLiteral("communitySheet-leave"))->click();
  AppDialog* confirmation = awaitDialog("");
  ASSERT_NE(confirmation, nullptr);
  EXPECT_EQ(confirmation->title(), "退出“alpha squad”？");
  confirm(false);

  actions().showCommunityActions(community("own"));
  sheet = awaitDialog("communityActionsSheet");
  ASSERT_NE(sheet, nullptr);
  sheet->findChild<ClickableRow*>(QStringLiteral("communitySheet-cancel"))->click();
  ASSERT_TRUE(dialogClosed());
  QTest::qWait(50);
  EXPECT_EQ(top(), nullptr);

  actions().showCommunityActions(community("own"));
  sheet = awaitDialog("communityActionsSheet");
  ASSERT_NE(sheet, nullptr);
  sheet->findChild<ClickableRow*>(QStringLiteral("communitySheet-rename"))->click();
  AppDialog* prompt = awaitDialog("actionPrompt");
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->title(), "修改服务器名称");
  prompt->dismiss();
  EXPECT_EQ(server.requestCount(), 0);
}

// Emitting the list's channelMenuChosen signal by hand shows that the list's menu is routed to the
// actions, since "rename" opens the channel edit dialog.
TEST_F(CommunityActionsTest, TheChannelMenuOfTheListReachesTheActions) {
  ChannelList* list = screen->findChild<ChannelList*>();
  ASSERT_NE(list, nullptr);
  emit list->channelMenuChosen(QStringLiteral("rename"), channel("t1"));
  EXPECT_NE(awaitDialog("channelEditDialog"), nullptr);
  save(QStringLiteral("community_actions_edit_channel"));
}

}  // namespace
}  // namespace qorvel::test
