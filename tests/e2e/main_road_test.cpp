// The main road end to end: the application's whole widget tree in this process,
// pointed at the local backend and a real soketi, both started and stopped by the suite.
#include "core/api/api_client.h"
#include "core/api/api_providers.h"
#include "core/auth/auth_controller.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_text_field.h"
#include "features/auth/auth_screen.h"
#include "features/channels/channels_screen.h"
#include "features/channels/workspace_content_area.h"
#include "features/channels/workspace_controller.h"
#include "features/chat/message_list_model.h"
#include "features/chat/message_list_view.h"
#include "features/chat/text_channel_screen.h"
#include "features/chat/text_channel_controller.h"
#include "tests/e2e/app_window.h"
#include "tests/e2e/local_service.h"
#include "tests/support/await_task.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QLineEdit>
#include <QTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace qorvel::e2e {
namespace {

using testing::awaitTask;

// Shared by the form sign-ins and by RestUser.
const QString kPassword = QStringLiteral("password123");

// A second user beside the program: a REST client of its own, signed in by name.
struct RestUser {
  // Shared with the API client's token lambda, so once this is set after sign-in, every later
  // request carries the token.
  std::shared_ptr<std::optional<QString>> token = std::make_shared<std::optional<QString>>();
  std::shared_ptr<ApiClient> api;
  AppUser user;

  RestUser(const QString& apiUrl, const QString& nickname) {
    // The token slot is still empty here, so the login request carries no token; the constructor
    // waits up to 10000 ms for sign-in.
    api = std::make_shared<ApiClient>([t = token] { return *t; }, [](const QString&) {}, apiUrl);
    const AuthResult signedIn = awaitTask(api->authenticate(nickname, kPassword, false), 10000);
    *token = signedIn.token;
    user = signedIn.user;
  }
};

class MainRoadTest : public ::testing::Test {
 protected:
  // One service for the whole suite: it is started once in SetUpTestSuite, and its data is reset
  // before each test through the control interface.
  static inline std::unique_ptr<LocalService> service;
  // Set once per suite and checked in every SetUp, so a missing tool skips all tests and a failed
  // start fails all of them.
  static inline QString unavailable;
  static inline QString startFailure;
  std::unique_ptr<AppWindow> app;

  static void SetUpTestSuite() {
    if (auto reason = LocalService::unavailableReason()) {
      unavailable = *reason;
      return;
    }
    service = std::make_unique<LocalService>();
    startFailure = service->start();
  }
  static void TearDownTestSuite() { service.reset(); }

  void SetUp() override {
    if (!unavailable.isEmpty()) GTEST_SKIP() << unavailable.toStdString();
    ASSERT_TRUE(startFailure.isEmpty()) << startFailure.toStdString();
    // Resets the backend's data before every test; a null reply means the reset call failed.
    ASSERT_FALSE(backend().control("POST", QStringLiteral("reset"), Json::object()).is_null());
    // Exported before the window is built, so the new program instance points at this service.
    service->exportEnvironment();
    app = std::make_unique<AppWindow>();
    // Waits for the visible auth screen before any test types into it, and prints the location if
    // the wait times out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return authScreen() != nullptr; }, 10000))
        << app->location().toStdString();
  }
  // The window is destroyed before the next test's SetUp resets the backend.
  void TearDown() override { app.reset(); }

  LocalBackend& backend() { return service->backend(); }
  state::Container& container() { return app->container(); }
  AuthState auth() { return container().read(authProvider); }
  TextChannelController& chat() { return container().notifier(textChannelProvider); }
  TextChannelState chatState() { return container().read(textChannelProvider); }
  std::shared_ptr<ApiClient> appApi() { return container().read(apiClientProvider); }

  AuthScreen* authScreen() const {
    AuthScreen* screen = app->window()->findChild<AuthScreen*>();
    // Returns null while the screen is hidden or absent, so waits on it track what is actually on
    // screen.
    return screen && screen->isVisible() ? screen : nullptr;
  }
  QLineEdit* editor(const char* name) {
    // Assumes the auth screen is shown and that a field with this object name exists.
    return authScreen()->findChild<AppTextField*>(QLatin1String(name))->editor();
  }
  QLabel* errorLine() { return authScreen()->findChild<QLabel*>(QStringLiteral("authErrorText")); }
  void type(const char* field, const QString& text) {
    QLineEdit* e = editor(field);
    e->setFocus();
    // One key event carrying the whole text: QTest::keyClicks takes Latin-1 only.
    QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, text, Qt::NoModifier);
  }
  void submit(const QString& nickname, const QString& password) {
    type("nicknameField", nickname);
    type("passwordField", password);
    // Pressing Return in the password field submits the form.
    QTest::keyClick(editor("passwordField"), Qt::Key_Return);
  }
  void signInThroughTheForm(const QString& nickname) {
    submit(nickname, kPassword);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->location() == "/channels"; }, 10000))
        << app->location().toStdString();
    ASSERT_EQ(auth().status, AuthStatus::signedIn);
  }
  bool shownError(const QString& text) {
    // Matches the exact text, and only while the auth screen is shown.
    return QTest::qWaitFor(
        [&] { return authScreen() && errorLine()->isVisible() && errorLine()->text() == text; },
        10000);
  }

  Channel channelNamed(const QString& name) {
    // Lists the channels through the program's own client and picks one by name.
    for (const Channel& channel : awaitTask(appApi()->channels(), 10000))
      if (channel.name == name) return channel;
    // When no channel matches, a failure is recorded and an empty Channel is returned, so the test
    // keeps going.
    ADD_FAILURE() << "no channel " << name.toStdString();
    return {};
  }
  // Signs in through the form and opens the seeded community's text channel with its
  // realtime subscription in place.
  Channel openGeneral(const QString& nickname = QStringLiteral("alice")) {
    signInThroughTheForm(nickname);
    const Channel general = channelNamed(QStringLiteral("综合"));
    awaitTask(chat().open(general), 10000);
    // The streamed message is built only when the expectation fails, which is exactly when error
    // holds a value, so the dereference is valid.
    EXPECT_FALSE(chatState().error.has_value()) << chatState().error->toStdString();
    // Waits until soketi sees the program's subscription, so events triggered after this point
    // reach it.
    EXPECT_TRUE(service->waitForSubscriber(QStringLiteral("private-channels.") + general.id));
    return general;
  }

  int countBody(const QString& body) {
    int n = 0;
    // Counts matching rows instead of finding one, so a duplicated row shows up as 2.
    for (const ChatMessage& m : chatState().messages.toList()) n += m.body == body;
    return n;
  }
  std::optional<ChatMessage> withBody(const QString& body) {
    for (const ChatMessage& m : chatState().messages.toList())
      if (m.body == body) return m;
    return std::nullopt;
  }
  bool arrives(const QString& body, int timeoutMs = 10000) {
    return QTest::qWaitFor([&] { return countBody(body) > 0; }, timeoutMs);
  }
  // Soketi keeps the order of one channel's events: once this one is in, every event
  // triggered before it has been handled.
  void drainEvents(RestUser& other, const QString& channelId) {
    // The millisecond timestamp makes each marker different from the one before.
    const QString marker = QStringLiteral("marker-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    awaitTask(other.api->sendMessage(channelId, marker, {}));
    ASSERT_TRUE(arrives(marker));
  }

  // Recorded message posts that carried this body.
  int postsOf(const QString& body) {
    int n = 0;
    // Reads the backend's request log and counts POSTs whose JSON body has this body field,
    // whatever their path.
    const Json requests = backend().control("GET", QStringLiteral("requests"))["requests"];
    for (const Json& r : requests)
      n += r["method"] == "POST" && r["body"].is_object() && r["body"].value("body", "") == body.toStdString();
    return n;
  }
  int requestsTo(const char* verb, const QString& path) {
    int n = 0;
    const Json requests = backend().control("GET", QStringLiteral("requests"))["requests"];
    for (const Json& r : requests)
      n += r["method"] == verb && QString::fromStdString(r["path"].get<std::string>()) == path;
    return n;
  }
};

TEST_F(MainRoadTest, SigningInThroughTheFormLandsSignedInWithTheSeededCommunities) {
  app->screenshot(QStringLiteral("sign-in"));
  signInThroughTheForm(QStringLiteral("alice"));
  EXPECT_EQ(auth().user->nickname, "alice");
  // Exactly one login request was made: submitting the form sent one login.
  EXPECT_EQ(requestsTo("POST", QStringLiteral("/api/v1/auth/login")), 1);

  QStringList names;
  for (const Channel& channel : awaitTask(appApi()->channels(), 10000))
    names << channel.communityName + '/' + channel.name + '/' + channel.type;
  // The seeded channels, in the order the API returns them, written as community/name/type.
  EXPECT_EQ(names, (QStringList{"夜猫子小队/综合/text", "夜猫子小队/攻略/text", "夜猫子小队/语音大厅/voice",
                                "夜猫子小队/开黑房/voice", "夜猫子小队/管理室/voice",
                                "周末车队/闲聊/text", "周末车队/车队语音/voice"}));

  // The workspace lands on the community alice owns, and a click opens its text channel.
  const Channel general = channelNamed(QStringLiteral("综合"));
  ChannelsScreen* workspace = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // The screen is found again on each poll, because it may be created only after sign-in.
        workspace = app->window()->findChild<ChannelsScreen*>();
        // The content area reports landing-<community id> while a community's landing page is
        // shown.
        return workspace && workspace->isVisible() && workspace->contentArea() &&
               workspace->contentArea()->identity() == "landing-" + general.communityId;
      },
      10000));
  QStringList communities;
  for (const CommunitySummary& c : workspace->workspace().communities()) communities << c.name;
  EXPECT_EQ(communities, (QStringList{"夜猫子小队", "周末车队"}));
  app->screenshot(QStringLiteral("workspace"));

  auto* row = workspace->findChild<QWidget*>(QStringLiteral("channelRow-") + general.id);
  ASSERT_NE(row, nullptr);
  QTest::mouseClick(row, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return workspace->contentArea()->identity() == "text-" + general.id; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->findChild<TextChannelScreen*>() != nullptr; }, 10000));
  EXPECT_EQ(workspace->findChild<TextChannelScreen*>()->channel().name, "综合");
  app->screenshot(QStringLiteral("text-channel"));
}

TEST_F(MainRoadTest, TheTextChannelScreenShowsThePagesAndASentMessageOnce) {
  signInThroughTheForm(QStringLiteral("alice"));
  const Channel general = channelNamed(QStringLiteral("综合"));
  ChannelsScreen* workspace = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        workspace = app->window()->findChild<ChannelsScreen*>();
        return workspace && workspace->isVisible() &&
               workspace->findChild<QWidget*>(QStringLiteral("channelRow-") + general.id);
      },
      10000));
  QTest::mouseClick(workspace->findChild<QWidget*>(QStringLiteral("channelRow-") + general.id),
                    Qt::LeftButton);
  MessageListView* list = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        list = workspace->findChild<MessageListView*>();
        // 50 rows make up the first page.
        return list && list->messageModel()->rowCount() == 50;
      },
      10000));
  EXPECT_TRUE(service->waitForSubscriber(QStringLiteral("private-channels.") + general.id));
  app->screenshot(QStringLiteral("text-channel-first-page"));

  // Scrolling to the top reads the older page.
  list->ensureLayout();
  ASSERT_GT(list->maxOffset(), 0);
  // Moving away from offset 0 first makes the jump back to 0 a real change that reaches the top.
  list->jumpTo(list->maxOffset());
  list->jumpTo(0);
  // 60 rows means the 10 older ones have joined; with no cursor left, that is the whole history.
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->messageModel()->rowCount() == 60; }, 10000));
  EXPECT_FALSE(chatState().nextCursor.has_value());

  auto* composer = workspace->findChild<QTextEdit*>(QStringLiteral("ComposerField"));
  ASSERT_NE(composer, nullptr);
  composer->setFocus();
  composer->setPlainText(QStringLiteral("从输入框发的"));
  QTest::keyClick(composer, Qt::Key_Return);
  // Checked right after the key press, before the post can be answered, so the row must be the
  // optimistic one.
  EXPECT_EQ(countBody(QStringLiteral("从输入框发的")), 1);  // at once
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto m = withBody(QStringLiteral("从输入框发的"));
        // The pending flag clears once the server's answer is applied.
        return m && !m->pending;
      },
      10000));
  RestUser bob(backend().apiUrl(), QStringLiteral("bob"));
  // The marker arriving means the socket's copy of our own post has been handled too.
  drainEvents(bob, general.id);  // our own echo has come back through the socket too
  EXPECT_EQ(countBody(QStringLiteral("从输入框发的")), 1);
  // 62 rows = 60 loaded + our message + bob's marker.
  EXPECT_EQ(list->messageModel()->rowCount(), 62);  // ours and the marker, once each
  // The backend saw a single POST with this body, so the send was not repeated.
  EXPECT_EQ(postsOf(QStringLiteral("从输入框发的")), 1);
  app->screenshot(QStringLiteral("text-channel-sent"));
}

TEST_F(MainRoadTest, RegistrationWithApprovalOnShowsTheReviewTextAndDoesNotSignIn) {
  // With approval on, a new registration waits for review instead of signing in.
  backend().control("POST", QStringLiteral("settings"), Json{{"registration_approval", true}});
  QTest::mouseClick(authScreen()->findChild<AppTextButton*>(QStringLiteral("authModeButton")),
                    Qt::LeftButton);
  ASSERT_TRUE(authScreen()->registering());
  type("nicknameField", QStringLiteral("新队员_07"));
  type("passwordField", QStringLiteral("secret-123"));
  QTest::mouseClick(authScreen()->findChild<AppButton*>(QStringLiteral("authSubmitButton")),
                    Qt::LeftButton);

  EXPECT_TRUE(shownError(QStringLiteral("注册申请已提交，请等待审核"))) << errorLine()->text().toStdString();
  EXPECT_EQ(auth().status, AuthStatus::signedOut);
  EXPECT_TRUE(app->location().startsWith("/auth"));
  const Json seed = backend().control("GET", QStringLiteral("seed"));
  // The backend lists the new nickname as a pending registration.
  EXPECT_EQ(seed["pending_registrations"], Json::array({"新队员_07"}));
  app->screenshot(QStringLiteral("registration-review"));
}

TEST_F(MainRoadTest, ThePlatformBannedUserSeesTheBanText) {
  // mallory is the user the backend refuses with the ban text.
  submit(QStringLiteral("mallory"), kPassword);
  EXPECT_TRUE(shownError(QStringLiteral("您已被封禁"))) << errorLine()->text().toStdString();
  EXPECT_EQ(auth().status, AuthStatus::signedOut);
  EXPECT_TRUE(app->location().startsWith("/auth"));
}

TEST_F(MainRoadTest, AUserBannedMidSessionIsSignedOutWithTheBanText) {
  signInThroughTheForm(QStringLiteral("carol"));
  const Json seed = backend().control("GET", QStringLiteral("seed"));
  int carol = 0;
  // Finds carol's numeric id in the seed; it stays 0 if she is missing.
  for (const Json& u : seed["users"])
    if (u["nickname"] == "carol") carol = u["id"].get<int>();
  backend().control("POST", QStringLiteral("ban"), Json{{"user_id", carol}});

  // After the ban, the next authenticated request fails, and the program goes back to the auth
  // screen showing the ban text.
  EXPECT_ANY_THROW(awaitTask(appApi()->me(), 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return authScreen() != nullptr; }, 10000))
      << app->location().toStdString();
  EXPECT_TRUE(shownError(QStringLiteral("您已被封禁")));
  EXPECT_EQ(auth().status, AuthStatus::signedOut);
}

TEST_F(MainRoadTest, TheTextChannelReadsTheFirstPageAndPagesBack) {
  openGeneral();
  TextChannelState state = chatState();
  ASSERT_EQ(state.messages.size(), 50);
  // Index 49 is the newest of the 50 rows, because the list runs oldest first.
  EXPECT_EQ(state.messages.at(49).body, "明天继续");  // newest last
  ASSERT_TRUE(state.nextCursor.has_value());
  ASSERT_EQ(state.pinnedMessages.size(), 1);
  EXPECT_EQ(state.pinnedMessages.first().body, "记得提前上线更新");

  // loadOlder returns how many messages it added: 10 here, then 0 once no cursor is left.
  EXPECT_EQ(awaitTask(chat().loadOlder(), 10000), 10);
  state = chatState();
  ASSERT_EQ(state.messages.size(), 60);
  EXPECT_EQ(state.messages.at(0).body, "今晚几点上线？");
  EXPECT_FALSE(state.nextCursor.has_value());
  EXPECT_EQ(awaitTask(chat().loadOlder()), 0);  // nothing older

  // The seed's shapes come through: a reply, reactions, an image, an edit.
  const ChatMessage reply = *withBody(QStringLiteral("等等 carol"));
  ASSERT_TRUE(reply.replyTo.has_value());
  EXPECT_EQ(reply.replyTo->body, "人齐了吗");
  EXPECT_EQ(reply.replyTo->authorName, "carol");
  const ChatMessage reacted = *withBody(QStringLiteral("打完了！"));
  ASSERT_EQ(reacted.reactions.size(), 2);
  EXPECT_EQ(reacted.reactions[0].count, 2);
  EXPECT_FALSE(reacted.reactions[0].me);
  EXPECT_TRUE(reacted.reactions[1].me);  // alice's own
  bool image = false;
  for (const ChatMessage& m : state.messages.toList()) {
    if (!m.imageUrl) continue;
    image = true;
    // Image URLs point at the backend's uploads path.
    EXPECT_TRUE(m.imageUrl->startsWith(backend().origin() + "/uploads/"));
    EXPECT_EQ(m.imageWidth, 160);
  }
  EXPECT_TRUE(image);
  EXPECT_TRUE(withBody(QStringLiteral("下次换个阵容试试"))->editedAt.has_value());
}

TEST_F(MainRoadTest, ASentMessageShowsAtOnceAndOnceAndASecondUsersPostArrivesLive) {
  const Channel general = openGeneral();
  RestUser bob(backend().apiUrl(), QStringLiteral("bob"));

  // The send trims the surrounding spaces, so the row's body is "我上线了". The task is held without
  // being awaited, so the checks below see the state before any reply.
  QCoro::Task<bool> sending = chat().send(QStringLiteral("  我上线了  "));
  // Before any answer: the optimistic row is there.
  ASSERT_EQ(countBody(QStringLiteral("我上线了")), 1);
  EXPECT_TRUE(withBody(QStringLiteral("我上线了"))->pending);
  EXPECT_TRUE(awaitTask(std::move(sending), 10000));
  EXPECT_FALSE(withBody(QStringLiteral("我上线了"))->pending);

  awaitTask(bob.api->sendMessage(general.id, QStringLiteral("bob 说你好"), {}));
  ASSERT_TRUE(arrives(QStringLiteral("bob 说你好")));
  EXPECT_EQ(withBody(QStringLiteral("bob 说你好"))->authorName, "bob");
  drainEvents(bob, general.id);

  // The socket's copy of our own message merged into the one row.
  EXPECT_EQ(countBody(QStringLiteral("我上线了")), 1);
  EXPECT_EQ(countBody(QStringLiteral("bob 说你好")), 1);
  // 53 rows = 50 on the first page + our message + bob's message + the marker.
  EXPECT_EQ(chatState().messages.size(), 53);
  EXPECT_EQ(postsOf(QStringLiteral("我上线了")), 1);
}

TEST_F(MainRoadTest, EditsReactionsPinsAndDeletionsByASecondUserArriveLive) {
  const Channel general = openGeneral();
  RestUser bob(backend().apiUrl(), QStringLiteral("bob"));
  const ChatMessage posted =
      awaitTask(bob.api->sendMessage(general.id, QStringLiteral("等下改"), {}));
  ASSERT_TRUE(arrives(QStringLiteral("等下改")));

  awaitTask(bob.api->editMessage(posted.id, QStringLiteral("改好了")));
  ASSERT_TRUE(arrives(QStringLiteral("改好了")));
  // No row keeps the old body, so the edit replaced the text instead of adding a row.
  EXPECT_EQ(countBody(QStringLiteral("等下改")), 0);
  EXPECT_TRUE(withBody(QStringLiteral("改好了"))->editedAt.has_value());

  awaitTask(bob.api->reactMessage(posted.id, QStringLiteral("🔥")));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return withBody(QStringLiteral("改好了"))->reactions.size() == 1; }, 10000));
  EXPECT_EQ(withBody(QStringLiteral("改好了"))->reactions[0].emoji, "🔥");
  EXPECT_EQ(withBody(QStringLiteral("改好了"))->reactions[0].count, 1);

  awaitTask(bob.api->pinMessage(posted.id));
  // 2 pins = the seeded pin plus this one, and the new pin comes first.
  ASSERT_TRUE(QTest::qWaitFor([&] { return chatState().pinnedMessages.size() == 2; }, 10000));
  EXPECT_EQ(chatState().pinnedMessages.first().id, posted.id);

  awaitTask(bob.api->deleteMessage(posted.id));
  ASSERT_TRUE(QTest::qWaitFor([&] { return countBody(QStringLiteral("改好了")) == 0; }, 10000));
  // Deleting the message also drops its pin, leaving the seeded one; the row count goes from 51
  // back to 50.
  EXPECT_EQ(chatState().pinnedMessages.size(), 1);
  EXPECT_EQ(chatState().messages.size(), 50);
}

TEST_F(MainRoadTest, AnImageMessageIsUploadedStoredAndServed) {
  openGeneral();
  // A 320x200 image saved as JPEG in memory; the stored width and height must come back as sent.
  QImage picture(320, 200, QImage::Format_RGB32);
  picture.fill(QColor(30, 140, 200));
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(picture.save(&buffer, "JPEG"));

  // The caption's spaces are trimmed, so the row is found by "战绩截图".
  EXPECT_TRUE(awaitTask(chat().sendImage(PreparedImage{jpeg, QStringLiteral("shot.jpg")},
                                         QStringLiteral(" 战绩截图 ")),
                        10000));
  const std::optional<ChatMessage> sent = withBody(QStringLiteral("战绩截图"));
  ASSERT_TRUE(sent.has_value());
  ASSERT_TRUE(sent->imageUrl.has_value());
  EXPECT_EQ(sent->imageMime, "image/jpeg");
  EXPECT_EQ(sent->imageWidth, 320);
  EXPECT_EQ(sent->imageHeight, 200);

  // Served without a token, byte for byte.
  QNetworkAccessManager network;
  // A plain request that carries none of the client's token.
  QNetworkReply* reply = network.get(QNetworkRequest(QUrl(*sent->imageUrl)));
  // Polls until the reply finishes, so the event loop can deliver the download.
  ASSERT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000));
  EXPECT_EQ(reply->readAll(), jpeg);
  reply->deleteLater();
}

TEST_F(MainRoadTest, AServerStoppedMidSessionShowsTheErrorLosesNothingAndComesBack) {
  const Channel general = openGeneral();
  // The message ids from before the outage, to be compared against after it.
  const QStringList before = chatState().messages.ids();

  service->stopAll();
  // With both servers gone, the send fails within 15 s; the row stays, marked failed, and the
  // error text is set.
  EXPECT_FALSE(awaitTask(chat().send(QStringLiteral("断线时发的")), 15000));
  ASSERT_EQ(countBody(QStringLiteral("断线时发的")), 1);
  const ChatMessage failed = *withBody(QStringLiteral("断线时发的"));
  EXPECT_TRUE(failed.failed);
  EXPECT_EQ(chatState().error, "请求失败");
  // The leading ids are unchanged, so the failed send only appended its row.
  EXPECT_EQ(chatState().messages.ids().mid(0, before.size()), before);  // nothing lost

  // The backend comes back first; what is posted before the socket returns is missed live.
  ASSERT_EQ(service->restartBackend(), QString());
  // bob signs in again against the restarted backend, which read back its state file.
  RestUser bob(backend().apiUrl(), QStringLiteral("bob"));
  awaitTask(bob.api->sendMessage(general.id, QStringLiteral("你掉线时我发的"), {}));

  // Retry resends the failed row by its id and clears the error, and the message still counts
  // once.
  EXPECT_TRUE(awaitTask(chat().retry(failed.id), 10000));
  EXPECT_FALSE(chatState().error.has_value());
  EXPECT_EQ(countBody(QStringLiteral("断线时发的")), 1);
  EXPECT_FALSE(withBody(QStringLiteral("断线时发的"))->failed);

  // The socket reconnects and the refetch brings in what was missed.
  ASSERT_EQ(service->restartRealtime(), QString());
  // Allowed 20 s, enough for the reconnect and the refetch to bring in bob's post from the outage.
  EXPECT_TRUE(arrives(QStringLiteral("你掉线时我发的"), 20000));
  ASSERT_TRUE(service->waitForSubscriber(QStringLiteral("private-channels.") + general.id, 20000));
  awaitTask(bob.api->sendMessage(general.id, QStringLiteral("又连上了"), {}));
  EXPECT_TRUE(arrives(QStringLiteral("又连上了")));
  drainEvents(bob, general.id);
  // Each of the three bodies appears exactly once, so the refetch and the live events did not
  // duplicate rows.
  for (const char* body : {"断线时发的", "你掉线时我发的", "又连上了"})
    EXPECT_EQ(countBody(QString::fromUtf8(body)), 1) << body;
  EXPECT_EQ(chatState().messages.ids().mid(0, before.size()), before);
}

}  // namespace
}  // namespace qorvel::e2e
