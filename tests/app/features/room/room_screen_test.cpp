// The room page joins its channel once it is shown, names the connection state, and leaves the
// session running when it closes.

#include "features/room/hide_global_voice_bar.h"
#include "features/room/room_screen.h"
#include "tests/app/features/room/voice_room_fixture.h"

#include <QLabel>

namespace qorvel::test {
namespace {

using RoomScreenTest = VoiceRoomFixture;

TEST_F(RoomScreenTest, AShownPageJoinsAndClosingItKeepsTheSession) {
  scriptJoin("v1");
  auto screen = std::make_unique<RoomScreen>(*container, voiceChannel("v1"));
  auto* status = screen->findChild<QLabel*>(QStringLiteral("RoomStatus"));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), QStringLiteral("尚未连接"));
  drain();
  EXPECT_EQ(st().status, VoiceConnectionStatus::idle);  // not shown: no join

  screen->show();
  ASSERT_TRUE(waitFor([&] { return st().status == VoiceConnectionStatus::connected; }));
  EXPECT_EQ(status->text(), QStringLiteral("已连接"));
  EXPECT_TRUE(container->read(hideGlobalVoiceBarProvider));
  EXPECT_EQ(engine->rooms().size(), 1);

  // Shown again (another tab, a restored window): still the one join.
  screen->hide();
  screen->show();
  drain();
  EXPECT_EQ(engine->rooms().size(), 1);

  screen.reset();
  EXPECT_FALSE(container->read(hideGlobalVoiceBarProvider));
  EXPECT_EQ(st().status, VoiceConnectionStatus::connected);
}

TEST_F(RoomScreenTest, AFailedJoinShowsItsText) {
  const QByteArray path = "/api/v1/channels/v1";
  server.on("GET", path + "/messages", ScriptedReply::json({{"data", Json::array()}}));
  server.on("POST", path + "/voice-token",
            ScriptedReply::json(422, {{"message", "频道密码错误"}}));
  RoomScreen screen(*container, voiceChannel("v1"));
  screen.show();
  ASSERT_TRUE(waitFor([&] { return st().status == VoiceConnectionStatus::error; }));
  EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("RoomStatus"))->text(),
            QStringLiteral("连接失败"));
  EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("RoomError"))->text(),
            QStringLiteral("频道密码错误"));
}

TEST(RoomScreenStatusTest, EveryStatusHasItsText) {
  const std::pair<VoiceConnectionStatus, const char*> cases[] = {
      {VoiceConnectionStatus::idle, "尚未连接"},
      {VoiceConnectionStatus::connecting, "正在连接…"},
      {VoiceConnectionStatus::connected, "已连接"},
      {VoiceConnectionStatus::reconnecting, "正在重新连接…"},
      {VoiceConnectionStatus::disconnected, "连接已断开"},
      {VoiceConnectionStatus::error, "连接失败"},
  };
  for (const auto& [status, text] : cases) {
    VoiceRoomState s;
    s.status = status;
    EXPECT_EQ(RoomScreen::statusText(s), QString::fromUtf8(text));
  }
}

}  // namespace
}  // namespace qorvel::test
