/*
 * Tests of the voice overlay handler, driven through HostChannels by calling methods on the
 * overlay channel and then reading state() back. They pin the starting state and show that ending
 * a session empties the member list. They also show that setConfig merges only the keys it is
 * given, and that calls with malformed arguments leave both the state and the effect log
 * untouched.
 */
#include "host_channels_fixture.h"

#include <gtest/gtest.h>

namespace qorvel::host::testing {
namespace {

using channels::Value;
using channels::ValueList;
using channels::ValueMap;

const QString kOverlay = QStringLiteral("zandrel/voice_overlay");

TEST(VoiceOverlayHandler, StartsFromTheDocumentedState) {
  HostChannels host;
  const VoiceOverlayState& s = host.overlayHandler.state();
  EXPECT_TRUE(s.enabled);
  EXPECT_DOUBLE_EQ(s.scale, 1.15);
  EXPECT_DOUBLE_EQ(s.opacity, 0.4);
  EXPECT_EQ(s.position, QStringLiteral("leftCenter"));
  EXPECT_FALSE(s.active);
  EXPECT_TRUE(s.members.isEmpty());
}

TEST(VoiceOverlayHandler, EndingASessionEmptiesTheMembersUntilTheNextList) {
  HostChannels host;
  host.call(kOverlay, "setSession", ValueMap{{"active", true}});
  host.call(kOverlay, "setMembers", ValueMap{{"members", ValueList{ValueMap{{"name", "A"}}}}});
  ASSERT_EQ(host.overlayHandler.state().members.size(), 1);

  // After the session ends and starts again, the members stay empty until another setMembers
  // arrives.
  host.call(kOverlay, "setSession", ValueMap{{"active", false}});
  EXPECT_TRUE(host.overlayHandler.state().members.isEmpty());
  host.call(kOverlay, "setSession", ValueMap{{"active", true}});
  EXPECT_TRUE(host.overlayHandler.state().active);
  EXPECT_TRUE(host.overlayHandler.state().members.isEmpty());
}

TEST(VoiceOverlayHandler, ConfigChangesAccumulateAndAbsentKeysKeepTheirValue) {
  HostChannels host;
  // The second setConfig names only opacity, so the scale and position from this call remain.
  host.call(kOverlay, "setConfig", ValueMap{{"scale", 1.4}, {"position", "rightBottom"}});
  host.call(kOverlay, "setConfig", ValueMap{{"opacity", 0.05}});
  const VoiceOverlayState& s = host.overlayHandler.state();
  EXPECT_DOUBLE_EQ(s.scale, 1.4);
  EXPECT_EQ(s.position, QStringLiteral("rightBottom"));
  // 0.05 was asked for but 0.15 is read back, so an opacity this low is raised to 0.15.
  EXPECT_DOUBLE_EQ(s.opacity, 0.15);
  EXPECT_TRUE(s.enabled);
}

TEST(VoiceOverlayHandler, ArgumentErrorsChangeNothing) {
  HostChannels host;
  host.call(kOverlay, "setMembers", ValueMap{{"members", ValueList{ValueMap{{"name", "A"}}}}});
  // The log is cleared after the valid call, so only effects of the two malformed calls could
  // appear.
  host.log.effects.clear();
  // A string in place of the member list, and a list in place of the config map, are both argument
  // errors.
  host.call(kOverlay, "setMembers", ValueMap{{"members", "x"}});
  host.call(kOverlay, "setConfig", ValueList{});
  EXPECT_EQ(host.overlayHandler.state().members.size(), 1);
  EXPECT_TRUE(host.log.effects.isEmpty());
}

}  // namespace
}  // namespace qorvel::host::testing
