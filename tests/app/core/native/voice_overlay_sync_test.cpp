/*
 * Tests VoiceOverlaySync, which pushes voice room state and overlay preferences to the overlay
 * channel. The session state is sent when it changes; the member list is sent only while active
 * and only when it differs from the last list sent, and leaving forgets that list. Config is sent
 * once, and again only when an overlay setting changes. Avatar paths are made absolute against the
 * API origin before they are sent.
 */
#include "core/native/voice_overlay_sync.h"

#include "core/preferences/user_preferences.h"
#include "tests/support/recording_host.h"

#include <QTest>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

using channels::MethodReply;

const QString kOverlay = QStringLiteral("zandrel/voice_overlay");
const QString kApi = QStringLiteral("https://api.example.com:8443/api/v1");

// Ten rounds of pending events, so asserting that nothing was sent has a bounded settle time.
void drain() {
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

// Builds the recorded form of a setSession call.
QString session(bool active) {
  return QStringLiteral(R"(zandrel/voice_overlay setSession {"active": %1})")
      .arg(active ? "true" : "false");
}

QString members(const QString& list) {
  return QStringLiteral(R"(zandrel/voice_overlay setMembers {"members": [%1]})").arg(list);
}

// Builds one member entry in the recorded setMembers form; the avatar is the already converted
// URL.
QString member(const char* name, bool speaking, bool muted, const char* avatar) {
  return QStringLiteral(R"({"name": "%1", "speaking": %2, "muted": %3, "avatarUrl": "%4"})")
      .arg(QString::fromUtf8(name), speaking ? "true" : "false", muted ? "true" : "false",
           QString::fromUtf8(avatar));
}

// A room state with the given activity and members.
VoiceOverlayRoom room(bool active, QList<VoiceOverlayMember> list = {}) {
  return {active, std::move(list)};
}

class VoiceOverlaySyncTest : public ::testing::Test {
 protected:
  VoiceOverlaySyncTest() { host.serve(kOverlay); }

  channels::MessengerLink link;
  testing::RecordingHost host{link.host()};
  VoiceOverlaySync sync{link.app(), kApi};
};

// Two inactive states give one setSession(false) and no members.
TEST_F(VoiceOverlaySyncTest, MembersGoOnlyWhileActiveAndOnlyWhenTheyChange) {
  const QList<VoiceOverlayMember> two{{"小明", true, false, "/api/v1/media/avatars/a.png"},
                                      {"B", false, true, ""}};
  sync.roomChanged(room(false));
  sync.roomChanged(room(false));
  drain();
  EXPECT_EQ(host.calls, QStringList{session(false)});

  host.calls.clear();
  sync.roomChanged(room(true, two));
  drain();
  sync.roomChanged(room(true, two));  // unchanged: nothing
  drain();
  // The first member's avatar path is sent made absolute against the API origin; the empty one
  // stays empty.
  const QString twoSent =
      members(member("小明", true, false,
                     "https://api.example.com:8443/api/v1/media/avatars/a.png") +
              ", " + member("B", false, true, ""));
  EXPECT_EQ(host.calls, (QStringList{session(true), twoSent}));

  // A leave forgets the list, so the same list goes again after the next join.
  host.calls.clear();
  // Leaving sends session(false) even though members are given, and clears the remembered list, so
  // rejoining resends the same two members.
  sync.roomChanged(room(false, two));
  drain();
  sync.roomChanged(room(true, two));
  drain();
  EXPECT_EQ(host.calls, (QStringList{session(false), session(true), twoSent}));
}

// The single oddly named member and the two plain members must compare as different, so exactly
// one setMembers goes out.
TEST_F(VoiceOverlaySyncTest, NamesWithSeparatorsNeverHideAChange) {
  // Joined with "|" and ";" these two lists would read the same.
  sync.roomChanged(room(true, {{"a|true|false|;b", false, false, ""}}));
  drain();
  host.calls.clear();
  sync.roomChanged(room(true, {{"a", true, false, ""}, {"b", false, false, ""}}));
  drain();
  EXPECT_EQ(host.calls.size(), 1);
  EXPECT_TRUE(host.calls.value(0).contains("setMembers"));
}

// The session reply is held while a newer state arrives; once released, only the newer list is
// sent and "old" never is.
TEST_F(VoiceOverlaySyncTest, ANewerStateWhileTheSessionIsAnsweredSendsOnlyItsOwnMembers) {
  host.holdReplies = true;
  sync.roomChanged(room(true, {{"old", false, false, ""}}));
  drain();
  sync.roomChanged(room(true, {{"new", true, false, ""}}));
  drain();
  host.releaseOne();
  drain();
  host.releaseOne();
  drain();
  EXPECT_EQ(host.calls, (QStringList{session(true), members(member("new", true, false, ""))}));
}

// With nothing serving the channel, the push stops after the session call without logging a
// failure.
TEST(VoiceOverlaySyncHost, AMissingHostEndsThePushAndFailuresAreNotRepeated) {
  channels::MessengerLink bare;
  VoiceOverlaySync lonely(bare.app(), kApi);
  lonely.roomChanged(room(true, {{"A", false, false, ""}}));
  drain();  // nothing serves the channel: no members, no failure

  channels::MessengerLink link;
  testing::RecordingHost host(link.host());
  host.serve(kOverlay);
  // setMembers fails here, yet the same list is not sent again on the next identical state.
  host.script(kOverlay, "setMembers", MethodReply::error("x", "broken"));
  VoiceOverlaySync sync(link.app(), kApi);
  sync.roomChanged(room(true, {{"A", false, false, ""}}));
  drain();
  sync.roomChanged(room(true, {{"A", false, false, ""}}));
  drain();
  EXPECT_EQ(host.calls, (QStringList{session(true), members(member("A", false, false, ""))}));
}

// Three preference updates give two setConfig calls: the first carries the defaults, and the
// activity-status toggle is not an overlay setting; size and position changing together give one
// call.
TEST_F(VoiceOverlaySyncTest, ConfigGoesOnceAndAgainOnlyWhenAnOverlaySettingChanges) {
  UserPreferences preferences;
  sync.preferencesChanged(preferences);
  preferences.shareActivityStatus = !preferences.shareActivityStatus;  // not an overlay setting
  sync.preferencesChanged(preferences);
  preferences.voiceOverlaySize = VoiceOverlaySize::large;
  preferences.voiceOverlayPosition = VoiceOverlayPosition::rightTop;
  sync.preferencesChanged(preferences);
  drain();
  EXPECT_EQ(
      host.calls,
      (QStringList{
          R"(zandrel/voice_overlay setConfig {"enabled": true, "scale": 1.1499999999999999, "opacity": 0.40000000000000002, "position": "leftCenter"})",
          R"(zandrel/voice_overlay setConfig {"enabled": true, "scale": 1.3999999999999999, "opacity": 0.40000000000000002, "position": "rightTop"})"}));
}

// An avatar value as given and the URL expected to be sent.
struct AvatarRow {
  const char* given;
  const char* sent;
};

// Quoted so leading and trailing spaces show in failure messages.
void PrintTo(const AvatarRow& row, std::ostream* os) {
  *os << '"' << row.given << '"';
}

class OverlayAvatar : public ::testing::TestWithParam<AvatarRow> {};

TEST_P(OverlayAvatar, IsMadeAbsoluteAgainstTheApiOrigin) {
  EXPECT_EQ(absoluteOverlayAvatarUrl(QString::fromUtf8(GetParam().given), kApi),
            QString::fromUtf8(GetParam().sent));
}

// Paths starting with "/" join the API origin after trimming, http and https URLs pass unchanged,
// and relative paths, other schemes, blanks and unparsable URLs give an empty string.
INSTANTIATE_TEST_SUITE_P(
    Paths, OverlayAvatar,
    ::testing::Values(
        AvatarRow{"/p", "https://api.example.com:8443/p"}, AvatarRow{"p", ""},
        AvatarRow{"  /api/v1/media/avatars/x.png ",
                  "https://api.example.com:8443/api/v1/media/avatars/x.png"},
        AvatarRow{"https://cdn.example.com/a.png", "https://cdn.example.com/a.png"},
        AvatarRow{"http://cdn.example.com/a.png", "http://cdn.example.com/a.png"},
        AvatarRow{"file:///etc/passwd", ""}, AvatarRow{"", ""}, AvatarRow{"   ", ""},
        AvatarRow{"http://[bad", ""}));

}  // namespace
}  // namespace qorvel
