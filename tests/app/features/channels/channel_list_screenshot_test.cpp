/*
 * Renders the channel list in seven states under both themes and saves a screenshot of each. A
 * fake HTTP server answers the preview request, a scripted fetch decides loading, failure and
 * contents, and a workspace on a state container feeds a ChannelList, sometimes with a preview
 * pane beside it. The order matters: wait for the fetch to settle, then focus a channel, show the
 * window, give one tile a joined room, wait for the preview to leave loading, capture, and finally
 * release any held fetch.
 */
#include "base/errors/errors.h"
#include "core/api/api_providers.h"
#include "design_system/theme/app_theme.h"
#include "features/channels/channel_list.h"
#include "features/channels/channel_preview.h"
#include "features/channels/channels_provider.h"
#include "features/channels/workspace_controller.h"
#include "features/room/voice_room_controller.h"
#include "tests/app/features/channels/workspace_fixtures.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/screenshot.h"
#include "tests/app/support/shot_names.h"

#include <QDir>
#include <QHBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

using test::FakeHttpServer;
using test::ScriptedReply;

// Every sample channel sits in k1 with the owner role. Only voice channels are given positions, 1
// to 3.
Channel make(const QString& id, const QString& type, const QString& name, qint64 position = 0) {
  Channel c;
  c.id = id;
  c.name = name;
  c.type = type;
  c.communityId = "k1";
  c.communityName = "夜猫子小队";
  c.communityRole = "owner";
  c.position = position;
  return c;
}

// Covers the tile features: unread counts under and over 99, a muted channel, a long name, an
// online count, lock with sharing, and a password with a description. The order is three text then
// three voice, so index 3 is v1, which is later focused and previewed.
QList<Channel> sampleChannels() {
  Channel general = make("t1", "text", "综合闲聊");
  general.lastMessagePreview = "今晚八点开黑？";
  general.lastMessageSender = "阿猫";
  general.lastMessageAt = QDateTime::currentDateTime();
  general.unreadCount = 3;
  Channel news = make("t2", "text", "公告");
  news.unreadCount = 120;
  news.muted = true;
  Channel clips = make("t3", "text", "精彩集锦与录像分享频道");
  Channel room1 = make("v1", "voice", "开黑一号", 1);
  room1.onlineCount = 4;
  Channel room2 = make("v2", "voice", "排位车队", 2);
  room2.voiceLocked = true;
  room2.onlineCount = 2;
  room2.screenSharing = true;
  Channel room3 = make("v3", "voice", "挂机区", 3);
  room3.hasPassword = true;
  room3.description = "安静挂机，不说话";
  return {general, news, clips, room1, room2, room3};
}

// name becomes part of the file name. state selects one of the setups listed beside it.
struct Shot {
  const char* name;
  bool dark;
  const char* state;  // loading, error, none, pane, mobile, preview, previewFailed
};

class ChannelListShotTest : public ::testing::TestWithParam<Shot> {};

TEST_P(ChannelListShotTest, IsSaved) {
  const Shot& shot = GetParam();
  applyAppTheme(shot.dark ? AppTheme::dark() : AppTheme::light());
  const QString state = QString::fromLatin1(shot.state);
  FakeHttpServer http;
  // The preview of v1 fails with 500 in the previewFailed state and returns community details
  // otherwise.
  http.on("GET", "/api/v1/channels/v1/preview",
          state == "previewFailed"
              ? ScriptedReply::json(500, {{"message", "x"}})
              : ScriptedReply::json({{"data",
                                      {{"community_name", "夜猫子小队"},
                                       {"owner_name", "阿猫"},
                                       {"member_count", 8},
                                       {"description", "周末开黑，欢迎来玩。"},
                                       {"online_count", 4}}}}));
  test::ScriptedChannels fetch;
  test::ScratchPreferences scratch;
  // hold keeps the first fetch pending for the loading view. fail produces the error view. The
  // "none" state leaves the list empty, which gives the no-community view.
  fetch.hold = state == "loading";
  fetch.fail = state == "error";
  if (state != "none") fetch.next = sampleChannels();
  // The container swaps in the scripted fetch, scratch preferences, and an API client with token
  // "tok" aimed at the fake server.
  state::Container container(
      {fetch.override(), scratch.override(),
       apiClientProvider.overrideWithValue(std::make_shared<ApiClient>(
           [] { return std::optional<QString>("tok"); }, [](const QString&) {},
           http.url("/api/v1").toString()))});
  WorkspaceController workspace(container);

  QWidget window;
  window.setAutoFillBackground(true);
  auto* row = new QHBoxLayout(&window);
  row->setContentsMargins(0, 0, 0, 0);
  // The "none" and "mobile" states use the 420-wide mobile form. The other list states use a
  // 264-wide pane. Preview states use an 1100-wide window with the list fixed at 264 and the pane
  // stretched over the rest.
  const bool mobile = state == "mobile" || state == "none";
  const bool preview = state.startsWith("preview");
  window.resize(mobile ? 420 : (preview ? 1100 : 264), 720);
  // The window class is forced to desktop whatever the width.
  workspace.setWindowClass(AppWindowClass::desktop);
  auto* list = new ChannelList(workspace, mobile ? ChannelListForm::mobile : ChannelListForm::pane,
                               false);
  if (preview) list->setFixedWidth(264);
  row->addWidget(list);
  // In the loading state the fetch is held until the end, so waiting here would only time out.
  if (state != "loading") {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !container.read(channelsProvider).isLoading(); }, 3000));
  }
  QCoreApplication::processEvents();
  // v1 is focused only when a list actually loaded.
  if (!fetch.next.isEmpty() && !fetch.fail && !fetch.hold) workspace.focusChannel(sampleChannels()[3]);
  ChannelPreviewPane* pane = nullptr;
  if (preview) {
    pane = new ChannelPreviewPane(workspace, sampleChannels()[3]);
    row->addWidget(pane, 1);
  }
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QCoreApplication::processEvents();
  // tile returns null when no channels are shown. The joined look is set on the tile directly,
  // with four members: the local one, a speaker at level 0.7, a muted one and a screen sharer.
  if (ChannelTile* joined = list->tile("v1")) {
    // The joined room, with members as the voice room reports them.
    VoicePresence room;
    room.channelId = "v1";
    room.active = true;
    const char* names[] = {"夜猫子", "阿猫", "Kira", "老王"};
    for (int i = 0; i < 4; ++i) {
      VoiceMemberView m{.identity = QString::number(i), .name = QString::fromUtf8(names[i])};
      m.isLocal = i == 0;
      m.speaking = i == 1;
      m.audioLevel = i == 1 ? 0.7 : 0;
      m.muted = i == 3;
      m.screenSharing = i == 2;
      room.participants.append(m);
    }
    joined->setRoom(room);
  }
  // The wait covers both outcomes: the pane leaves loading on success and on the 500 reply.
  if (pane) {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return pane->body()->phase() != ChannelPreviewBody::Phase::loading; }, 3000));
  }
  QTest::qWait(200);
  EXPECT_TRUE(qorvel::testing::saveScreenshot(window, QStringLiteral("channel-list-") + shot.name));
  // The held fetch ends before its container goes, so no frame waits at exit.
  fetch.release();
  // After release the provider must stop loading within 3 s, including the state where it was
  // held.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !container.read(channelsProvider).isLoading(); }, 3000));
}

// Seven states times two themes gives 14 instances, named by test::ShotName.
INSTANTIATE_TEST_SUITE_P(
    States, ChannelListShotTest,
    ::testing::Values(Shot{"dark-loading", true, "loading"}, Shot{"dark-error", true, "error"},
Shot{"dark-no-community", true, "none"},
                    Shot{"dark-pane", true, "pane"}, Shot{"dark-mobile", true, "mobile"},
                    Shot{"dark-preview", true, "preview"},
                    Shot{"dark-preview-failed", true, "previewFailed"},
                    Shot{"light-loading", false, "loading"}, Shot{"light-error", false, "error"},
                    Shot{"light-no-community", false, "none"}, Shot{"light-pane", false, "pane"},
                    Shot{"light-mobile", false, "mobile"},
                    Shot{"light-preview", false, "preview"},
                    Shot{"light-preview-failed", false, "previewFailed"}),
    test::ShotName());

}  // namespace
}  // namespace qorvel
