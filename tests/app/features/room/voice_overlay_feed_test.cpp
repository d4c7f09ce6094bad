/*
 * Checks two things: the sync that sends the voice overlay's config and session to the host over a
 * messenger link, and the mapping from voice room state to the room the overlay shows. The first
 * test records each host call as text and compares the whole list, so both the order of calls and
 * the exact JSON matter.
 */
#include "features/room/voice_overlay_feed.h"

#include "core/native/host_messenger.h"
#include "core/preferences/user_preferences_controller.h"
#include "features/room/voice_room_controller.h"
#include "features/room/voice_room_state.h"
#include "tests/support/recording_host.h"

#include <QTest>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

void drain() {
  // Ten rounds of processEvents let queued events settle before host.calls is checked.
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

TEST(VoiceOverlayFeed, StartsWithOneConfigAndNoSessionThenFollowsTheSettings) {
  channels::MessengerLink link;
  testing::RecordingHost host(link.host());
  host.serve(QStringLiteral("zandrel/voice_overlay"));
  // The container's messenger is replaced with the app end of the link, whose host end the
  // recording host serves.
  state::Container container({hostMessengerProvider.overrideWithValue(link.app())});
  auto& preferences = container.notifier(userPreferencesProvider);
  UserPreferences::Changes defaults{};  // stored preferences outlive a test
  defaults.voiceOverlayEnabled = true;
  defaults.voiceOverlaySize = VoiceOverlaySize::medium;
  defaults.voiceOverlayPosition = VoiceOverlayPosition::leftCenter;
  defaults.voiceOverlayOpacity = 0.4;
  preferences.update(preferences.state().copyWith(defaults));

  // Reading the sync provider starts it: one setConfig and one inactive setSession are sent.
  container.read(voiceOverlaySyncProvider);
  drain();
  // Medium size is a scale of 1.15 and the opacity is 0.4, both printed with full double
  // precision.
  EXPECT_EQ(
      host.calls,
      (QStringList{
          R"(zandrel/voice_overlay setConfig {"enabled": true, "scale": 1.1499999999999999, "opacity": 0.40000000000000002, "position": "leftCenter"})",
          R"(zandrel/voice_overlay setSession {"active": false})"}));

  host.calls.clear();
  UserPreferences::Changes smaller{};
  smaller.voiceOverlaySize = VoiceOverlaySize::small;
  preferences.update(preferences.state().copyWith(smaller));
  // A default room state is still no session, so only the new config is sent, with small as a
  // scale of 0.9.
  container.notifier(voiceRoomProvider).setState({});  // still no session
  drain();
  EXPECT_EQ(
      host.calls,
      QStringList{
          R"(zandrel/voice_overlay setConfig {"enabled": true, "scale": 0.90000000000000002, "opacity": 0.40000000000000002, "position": "leftCenter"})"});
}

TEST(VoiceOverlayFeed, ARoomIsShownWhileConnectedOrReconnectingInItsOrder) {
  VoiceRoomState s;
  s.participants = {
      ParticipantView{.identity = "me", .name = "Me", .isLocal = true, .speaking = true,
                      .muted = false},
      ParticipantView{.identity = "b", .name = "Bob", .muted = true,
                      .avatarUrl = QString("/api/v1/media/avatars/b.png")}};
  for (const auto status : {VoiceConnectionStatus::idle, VoiceConnectionStatus::connecting,
                            VoiceConnectionStatus::disconnected, VoiceConnectionStatus::error}) {
    s.status = status;
    // Any status other than connected or reconnecting gives an inactive room with no members, even
    // with participants in the state.
    EXPECT_FALSE(voiceOverlayRoomFrom(s).active);
    EXPECT_TRUE(voiceOverlayRoomFrom(s).members.isEmpty());
  }
  for (const auto status : {VoiceConnectionStatus::connected, VoiceConnectionStatus::reconnecting}) {
    s.status = status;
    const VoiceOverlayRoom room = voiceOverlayRoomFrom(s);
    EXPECT_TRUE(room.active);
    // Members keep the state's order and carry the name, the speaking and muted flags and the
    // avatar URL; a member with no avatar gets an empty string.
    EXPECT_EQ(room.members,
              (QList<VoiceOverlayMember>{{"Me", true, false, ""},
                                         {"Bob", false, true, "/api/v1/media/avatars/b.png"}}));
  }
}

}  // namespace
}  // namespace qorvel
