/*
 * Saves one screenshot of the workspace screen for each theme, width and data combination listed
 * in the instantiation. Each run applies the theme and turns AppMotion off while the screen is
 * built and settles, then turns it back on before saving. A row can load twoCommunities into
 * `fetch`, and voice rows put voiceRoomProvider into an in-room state for a renamed voice channel.
 * A Leave event sent to the ServerRail, when one exists, puts it in the state it has once the
 * pointer has left.
 */
#include "design_system/theme/app_motion.h"
#include "features/channels/server_rail.h"
#include "features/room/voice_room_controller.h"
#include "tests/app/features/channels/workspace_screen_fixture.h"

namespace qorvel::test {
namespace {

// The name is the saved file's suffix after "workspace-" and, with hyphens replaced, the test
// name. When communities is false, fetch.next is left at the fixture's own default.
struct ShotRow {
  const char* name;
  bool dark;
  int width;
  bool communities;
  bool inVoice = false;  // joined the voice channel "v1": the card shows
};

class ChannelsScreenShotTest : public WorkspaceScreenFixture, public ::testing::WithParamInterface<ShotRow> {};

TEST_P(ChannelsScreenShotTest, IsSaved) {
  const ShotRow& row = GetParam();
  applyAppTheme(row.dark ? AppTheme::dark() : AppTheme::light());
  AppMotion::setEnabled(false);
  if (row.communities) fetch.next = twoCommunities();
  // Widths under 600 are shown 820 tall and the rest 760, so the 500-wide mobile rows use 820
  // while the 900 and 1300 rows use 760.
  show(row.width, row.width < 600 ? 820 : 760);
  // A synthetic Leave event makes the rail draw as it does once the pointer has left it.
  if (auto* rail = screen->findChild<ServerRail*>()) {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(rail, &leave);
  }
  if (row.inVoice) {
    // Entry 1 of twoCommunities is the voice channel used as the room; its name is changed only
    // for the picture.
    Channel room = twoCommunities()[1];
    room.name = QStringLiteral("开黑车队");
    container->notifier(voiceRoomProvider).setState(inRoom(room));
  }
  // Processing events here lets the screen react to the room state before motion is re-enabled and
  // the image is written.
  QCoreApplication::processEvents();
  AppMotion::setEnabled(true);
  save(QStringLiteral("workspace-") + QString::fromLatin1(row.name));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ChannelsScreenShotTest,
    ::testing::Values(ShotRow{"dark-desktop-landing", true, 1300, true},
                      ShotRow{"dark-desktop-no-community", true, 1300, false},
                      ShotRow{"dark-compact", true, 900, true}, ShotRow{"dark-mobile", true, 500, true},
                      ShotRow{"light-desktop-landing", false, 1300, true},
                      ShotRow{"light-desktop-no-community", false, 1300, false},
                      ShotRow{"light-compact", false, 900, true}, ShotRow{"light-mobile", false, 500, true},
                      ShotRow{"dark-desktop-voice", true, 1300, true, true},
                      ShotRow{"dark-compact-voice", true, 900, true, true},
                      ShotRow{"dark-mobile-voice", true, 500, true, true},
                      ShotRow{"light-desktop-voice", false, 1300, true, true},
                      ShotRow{"light-compact-voice", false, 900, true, true},
                      ShotRow{"light-mobile-voice", false, 500, true, true}),
    [](const auto& info) {
      // gtest parameter names may contain only letters, digits and underscores, so
      // "dark-desktop-landing" becomes "dark_desktop_landing".
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

}  // namespace
}  // namespace qorvel::test
