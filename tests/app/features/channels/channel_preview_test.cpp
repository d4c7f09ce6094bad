/*
 * Tests ChannelPreviewBody and its helper functions against an HTTP server that each test scripts.
 * The fixture registers an ApiClient whose base URL is the server's "/api/v1" as apiClientProvider
 * in its container. openBody builds a body whose loader calls channelPreview for the channel id
 * and whose enter callback counts clicks in `enters`. Each body test scripts the preview route
 * first, opens the body, and waits with settled until the phase leaves loading, then reads the
 * phase, rows, access line and button. previewEnterButton and previewAccessLine are checked
 * without any widget, and the last test opens the whole sheet through showVoiceChannelPreview.
 */
#include "core/api/api_providers.h"
#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_button.h"
#include "features/channels/channel_preview.h"
#include "tests/support/fake_http_server.h"

#include <QDir>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

using test::FakeHttpServer;
using test::ScriptedReply;

// The id "42" matches the "/api/v1/channels/42/preview" route that every body test scripts. The
// role defaults to "member" so the lock test can later raise it to admin and owner.
Channel voiceChannel(const QString& role = "member") {
  Channel c;
  c.id = "42";
  c.name = "开黑一号";
  c.type = "voice";
  c.communityId = "k1";
  c.communityRole = role;
  return c;
}

// The preview payload sits under "data"; member_count 8 and online_count 3 come back as the "8 人"
// and "3 人在语音中" rows in the first test.
const Json kPreview{{"data",
                     {{"community_name", "夜猫子小队"},
                      {"owner_name", "阿猫"},
                      {"member_count", 8},
                      {"description", "周末开黑"},
                      {"online_count", 3}}}};

class ChannelPreviewBodyTest : public ::testing::Test {
 protected:
  // The client always presents the token "tok", ignores its second callback, and targets the
  // server's "/api/v1" URL. Because apiClientProvider is overridden, every read of it from this
  // container reaches `http`.
  ChannelPreviewBodyTest()
      : container({apiClientProvider.overrideWithValue(std::make_shared<ApiClient>(
            [] { return std::optional<QString>("tok"); }, [](const QString&) {},
            http.url("/api/v1").toString()))}) {
    applyAppTheme(AppTheme::dark());
    window.resize(900, 700);
  }

  // The loader lambda captures the shared api pointer and the id by value rather than the fixture,
  // and the enter callback only bumps `enters`. Each test calls this at most once, because it
  // installs a new layout on the shared window.
  ChannelPreviewBody* openBody(const Channel& channel) {
    auto* layout = new QVBoxLayout(&window);
    auto api = container.read(apiClientProvider);
    auto* body = new ChannelPreviewBody(
        channel, [api, id = channel.id] { return api->channelPreview(id); }, [this] { ++enters; },
        false);
    layout->addWidget(body);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    return body;
  }

  // Returns false if the phase is still loading after 3000 ms, which callers turn into an ASSERT
  // failure.
  bool settled(ChannelPreviewBody* body) {
    return QTest::qWaitFor([body] { return body->phase() != ChannelPreviewBody::Phase::loading; },
                           3000);
  }

  FakeHttpServer http;
  state::Container container;
  QWidget window;
  int enters = 0;
};

TEST_F(ChannelPreviewBodyTest, LoadsOnceAndShowsTheDetails) {
  // held() keeps the reply back until releaseHeld, so the loading phase and its spinner can be
  // checked before any data arrives.
  http.on("GET", "/api/v1/channels/42/preview", ScriptedReply::json(kPreview).held());
  Channel channel = voiceChannel();
  channel.voiceLocked = false;
  channel.hasPassword = true;
  ChannelPreviewBody* body = openBody(channel);
  ASSERT_TRUE(http.waitForRequests(1));
  EXPECT_EQ(body->phase(), ChannelPreviewBody::Phase::loading);
  EXPECT_NE(body->findChild<QWidget*>("previewSpinner"), nullptr);
  // Enter works before anything loaded.
  EXPECT_TRUE(body->enterButton()->isEnabled());
  // Releasing the reply lets the body reach loaded; the spinner is then gone from the tree, so
  // findChild returns null.
  http.releaseHeld();
  ASSERT_TRUE(settled(body));
  EXPECT_EQ(body->phase(), ChannelPreviewBody::Phase::loaded);
  EXPECT_EQ(body->findChild<QWidget*>("previewSpinner"), nullptr);
  EXPECT_EQ(body->description(), "周末开黑");
  const QList<QPair<QString, QString>> rows{{"所属服务器", "夜猫子小队"},
                                            {"频道主", "阿猫"},
                                            {"服务器成员", "8 人"},
                                            {"当前在线", "3 人在语音中"}};
  EXPECT_EQ(body->infoRows(), rows);
  EXPECT_EQ(body->accessLine(), "需要密码才能加入");
  EXPECT_EQ(body->enterButton()->label(), "加入语音");
  body->enterButton()->click();
  EXPECT_EQ(enters, 1);
  // After the click and a 50 ms wait there is still only one request, so entering does not trigger
  // a second load.
  QTest::qWait(50);
  EXPECT_EQ(http.requestCount(), 1);
}

TEST_F(ChannelPreviewBodyTest, TextChannelAndEmptyValues) {
  // owner_name, description and online_count are missing. They come back as "暂无频道简介", the "未知"
  // owner row, and no online row at all, which leaves three rows.
  http.on("GET", "/api/v1/channels/42/preview",
          ScriptedReply::json({{"data", {{"community_name", "夜猫子小队"}, {"member_count", 2}}}}));
  Channel channel = voiceChannel();
  // A text channel has no access line and gets the "进入文字频道" label, even though the same payload
  // would suit a voice channel.
  channel.type = "text";
  ChannelPreviewBody* body = openBody(channel);
  ASSERT_TRUE(settled(body));
  EXPECT_EQ(body->description(), "暂无频道简介");
  const QList<QPair<QString, QString>> rows{
      {"所属服务器", "夜猫子小队"}, {"频道主", "未知"}, {"服务器成员", "2 人"}};
  EXPECT_EQ(body->infoRows(), rows);
  EXPECT_EQ(body->accessLine(), "");
  EXPECT_EQ(body->enterButton()->label(), "进入文字频道");
}

TEST_F(ChannelPreviewBodyTest, FailureShowsItsLineAndEnterStillWorks) {
  // The server's "oops" message is not shown; the body uses its own fixed error label
  // "previewError" instead.
  http.on("GET", "/api/v1/channels/42/preview", ScriptedReply::json(500, {{"message", "oops"}}));
  ChannelPreviewBody* body = openBody(voiceChannel());
  ASSERT_TRUE(settled(body));
  EXPECT_EQ(body->phase(), ChannelPreviewBody::Phase::failed);
  auto* error = body->findChild<QLabel*>("previewError");
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->text(), "暂时无法加载频道详情");
  body->enterButton()->click();
  EXPECT_EQ(enters, 1);
}

// Trace: an unlocked member voice channel gives the join label. Locking it gives a disabled button
// with the lock icon and the locked label. An admin on the locked channel is enabled again, and an
// owner gets the join label back. With a password as well, the access line joins both facts with "
// · ". Switching to text changes only the label.
TEST(PreviewEnterButtonTest, ByTypeLockAndRole) {
  Channel c = voiceChannel();
  EXPECT_EQ(previewEnterButton(c).label, "加入语音");
  c.voiceLocked = true;
  EXPECT_EQ(previewEnterButton(c).label, "频道已锁定");
  EXPECT_FALSE(previewEnterButton(c).enabled);
  EXPECT_EQ(previewEnterButton(c).icon, AppIconKind::lock);
  c.communityRole = "admin";
  EXPECT_TRUE(previewEnterButton(c).enabled);
  c.communityRole = "owner";
  EXPECT_EQ(previewEnterButton(c).label, "加入语音");
  c.hasPassword = true;
  EXPECT_EQ(previewAccessLine(c), "频道已锁定 · 需要密码才能加入");
  c.type = "text";
  EXPECT_EQ(previewEnterButton(c).label, "进入文字频道");
}

TEST_F(ChannelPreviewBodyTest, SheetEntersAfterClosing) {
  http.on("GET", "/api/v1/channels/42/preview", ScriptedReply::json(kPreview));
  // The window is made 420 wide before the sheet opens; at this width the test expects
  // bottomSheet() to be true.
  window.resize(420, 800);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  bool sheetOpenAtEnter = true;
  // The enter callback records whether any dialog is still on top when it runs, so false shows the
  // sheet has closed before entering.
  AppDialog* sheet = showVoiceChannelPreview(&window, container, voiceChannel(), [&] {
    ++enters;
    sheetOpenAtEnter = AppDialogLayer::forWindow(&window)->topDialog() != nullptr;
  });
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->bottomSheet());
  auto* body = sheet->findChild<ChannelPreviewBody*>();
  ASSERT_TRUE(settled(body));
  // Pending events are processed so the sheet's geometry is final before its bottom edge is
  // compared with the window's.
  QCoreApplication::processEvents();
  EXPECT_EQ(sheet->geometry().bottom(), window.rect().bottom());
  body->enterButton()->click();
  EXPECT_EQ(enters, 1);
  EXPECT_FALSE(sheetOpenAtEnter);
}

}  // namespace
}  // namespace qorvel
