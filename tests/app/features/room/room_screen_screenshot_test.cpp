// Pictures of the room page in its main states, for a person to look at.

#include "design_system/theme/app_motion.h"
#include "design_system/theme/app_theme.h"
#include "features/room/room_screen.h"
#include "tests/app/features/room/voice_room_fixture.h"
#include "tests/support/screenshot.h"

#include <QDir>

namespace qorvel::test {
namespace {

// Each test builds at most one page and keeps it in `screen`, so TearDown can destroy it while the
// fixture's container still exists.
class RoomScreenScreenshotTest : public VoiceRoomFixture {
 protected:
  void SetUp() override {
    VoiceRoomFixture::SetUp();
    // Turns motion off and applies the dark theme before any page is built, so every picture in
    // the test has the same look; TearDown turns motion back on.
    AppMotion::setEnabled(false);
    applyAppTheme(AppTheme::dark());
  }
  void TearDown() override {
    // The page goes first: it is built on the fixture's container, which the fixture's own
    // TearDown takes down after it.
    screen.reset();
    AppMotion::setEnabled(true);
    VoiceRoomFixture::TearDown();
  }
  void save(const QString& name) {
    // Runs pending events first, so a resize or state change made just before the call shows in
    // the picture.
    drain();
    EXPECT_TRUE(qorvel::testing::saveScreenshot(*screen, QStringLiteral("room-") + name));
  }
  std::unique_ptr<RoomScreen> screen;
};

TEST_F(RoomScreenScreenshotTest, WideNarrowAndDisconnected) {
  const QByteArray path = "/api/v1/channels/v";
  // Two messages, m2 at 09:06 listed before m1 at 09:05.
  server.on("GET", path + "/messages",
            // Newest first, as the server sends them.
            ScriptedReply::json({{"data", Json::array({{{"id", "m2"},
                                                        {"body", "好的"},
                                                        {"created_at", "2026-01-02T09:06:00"},
                                                        {"author", {{"nickname", "Bob"}}}},
                                                       {{"id", "m1"},
                                                        {"body", "今晚八点开黑"},
                                                        {"created_at", "2026-01-02T09:05:00"},
                                                        {"author", {{"nickname", "Ann"}}}}})}}));
  server.on("POST", path + "/voice-token",
            ScriptedReply::json({{"data", {{"url", "wss://lk.test"}, {"token", "tok"}}}}));
  // The "owner" role is passed, so the pictures include whatever the title bar offers managers.
  screen = std::make_unique<RoomScreen>(*container, voiceChannel("v", "owner"));
  screen->resize(1280, 760);
  screen->show();
  // The first picture waits for the join to finish, so it shows the connected layout and not a
  // connecting one.
  ASSERT_TRUE(waitFor([&] { return st().status == VoiceConnectionStatus::connected; }));
  save("wide-connected");
  // At 720 wide the page takes its narrow layout, with the voice tab showing.
  screen->resize(720, 760);
  save("narrow-voice");
  // A server shutdown drops the connection; the last picture waits for the disconnected state
  // before it is taken.
  room()->simulateDisconnect(livekit::DisconnectReason::serverShutdown);
  ASSERT_TRUE(waitFor([&] { return st().status == VoiceConnectionStatus::disconnected; }));
  screen->resize(1280, 760);
  save("wide-disconnected");
}

}  // namespace
}  // namespace qorvel::test
