/*
 * Checks the pure layout functions of the voice overlay: metrics scaled with lower bounds, window
 * size and row centres, placement on a monitor by position text, pill widths, alpha levels from
 * opacity, initials and labels, monitor choice, and when the overlay shows over the foreground
 * window. Every value depends on the inputs alone, so each test compares exact numbers. The traced
 * figures below use the scale 1.15.
 */
#include "host/overlay/voice_overlay_layout.h"

#include <gtest/gtest.h>

#include <functional>

namespace qorvel::host::overlay {
namespace {

const QRect kPrimary(0, 0, 1920, 1080);

TEST(OverlayLayout, MetricsFollowTheScaleWithTheirFloors) {
  const OverlayMetrics m = overlayMetrics(1.15);
  EXPECT_EQ(m.width, 322);
  EXPECT_EQ(m.rowHeight, 46);
  EXPECT_EQ(m.padding, 7);
  EXPECT_EQ(m.margin, 32);
  EXPECT_EQ(m.avatar, 35);
  EXPECT_DOUBLE_EQ(m.nameFontPx, 14 * 1.15);
  EXPECT_DOUBLE_EQ(m.initialFontPx, 12 * 1.15);
  EXPECT_DOUBLE_EQ(m.pillHeight, 24 * 1.15);
  EXPECT_DOUBLE_EQ(m.pillPadding, 11 * 1.15);

  // At the smallest scale the floors hold.
  const OverlayMetrics small = overlayMetrics(0.5);
  // At 0.5 each value is held at its floor; for example the name font stays at 12 px where 14 *
  // 0.5 would give 7.
  EXPECT_EQ(small.width, 160);
  EXPECT_EQ(small.rowHeight, 22);
  EXPECT_EQ(small.padding, 3);
  EXPECT_EQ(small.margin, 14);
  EXPECT_EQ(small.avatar, 16);
  EXPECT_DOUBLE_EQ(small.nameFontPx, 12);
  EXPECT_DOUBLE_EQ(small.initialFontPx, 10);
  EXPECT_DOUBLE_EQ(small.pillHeight, 20);
  EXPECT_DOUBLE_EQ(small.pillPadding, 8);
}

TEST(OverlayLayout, ThreeMembersAtTheDefaultScale) {
  // Height is twice the padding plus one row per member, 2 * 7 + 3 * 46 = 152, and the width is
  // the metric width of 322.
  EXPECT_EQ(overlaySize(1.15, 3), QSize(322, 152));
  const OverlayMetrics m = overlayMetrics(1.15);
  // Row centres start at the padding plus half a row, 7 + 23 = 30, and step by the row height of
  // 46.
  EXPECT_DOUBLE_EQ(overlayRowCenter(m, 0), 30);
  EXPECT_DOUBLE_EQ(overlayRowCenter(m, 1), 76);
  EXPECT_DOUBLE_EQ(overlayRowCenter(m, 2), 122);
  // No members still leaves room for one row.
  EXPECT_EQ(overlaySize(1.15, 0), overlaySize(1.15, 1));
}

TEST(OverlayLayout, PlacementByPosition) {
  struct Case {
    QRect monitor;
    QString position;
    int members;
    QRect expected;
  } cases[] = {
      // Left edge, 32 in, centred: (1080 - 152) / 2 = 464.
      {kPrimary, "leftCenter", 3, {32, 464, 322, 152}},
      {kPrimary, "leftTop", 3, {32, 32, 322, 152}},
      {kPrimary, "leftBottom", 3, {32, 1080 - 152 - 32, 322, 152}},
      {kPrimary, "rightCenter", 3, {1920 - 32 - 322, 464, 322, 152}},
      {kPrimary, "rightTop", 3, {1920 - 32 - 322, 32, 322, 152}},
      {kPrimary, "rightBottom", 3, {1920 - 32 - 322, 1080 - 152 - 32, 322, 152}},
      // Unknown texts fall back to the left, centred; "Top" and "Bottom" count anywhere,
      // "right" only at the start and in lower case.
      {kPrimary, "centre", 3, {32, 464, 322, 152}},
      {kPrimary, "xTopx", 3, {32, 32, 322, 152}},
      {kPrimary, "Rightbottom", 3, {32, 464, 322, 152}},
      {kPrimary, "rightxBottom", 3, {1920 - 32 - 322, 1080 - 152 - 32, 322, 152}},
      // A second monitor to the right, and one above the first.
      {{1920, 0, 1280, 1024}, "rightTop", 1, {1920 + 1280 - 32 - 322, 32, 322, 60}},
      {{0, -900, 1600, 900}, "leftCenter", 1, {32, -900 + 420, 322, 60}},
      // A window taller than its monitor stays on it, from the top.
      {{0, 0, 800, 300}, "leftBottom", 16, {32, 0, 322, 14 + 46 * 16}},
      {{0, 0, 200, 600}, "rightTop", 1, {0, 32, 322, 60}},
  };
  // On the monitor to the right, x = 1920 + 1280 - 32 - 322 = 2846. On the 900-high monitor above,
  // y = -900 + (900 - 60) / 2. Sixteen rows need 14 + 46 * 16 = 750, more than 300, so y is the
  // monitor's top. On a monitor 200 wide, 322 does not fit and x is its left edge.
  for (const Case& c : cases) {
    EXPECT_EQ(overlayGeometry(c.monitor, 1.15, c.position, c.members), c.expected)
        << c.position.toStdString() << " on " << c.monitor.x() << "," << c.monitor.y();
  }
}

TEST(OverlayLayout, PillsAreAtLeastThirtySixWideAndStayInTheWindow) {
  const OverlayMetrics m = overlayMetrics(1.15);
  // A pill is the text width plus pillPadding on each side, at least 36, and at most the window
  // width less the avatar and 10: 322 - 35 - 10 = 277.
  EXPECT_DOUBLE_EQ(overlayPillWidth(5, m, 322), 36);
  EXPECT_DOUBLE_EQ(overlayPillWidth(100, m, 322), 100 + 2 * 11 * 1.15);
  EXPECT_DOUBLE_EQ(overlayPillWidth(1000, m, 322), 322 - 35 - 10);
}

TEST(OverlayLayout, AlphaLevelsFollowTheOpacity) {
  struct Case {
    double opacity;
    int silentPill, speakingPill, silentAvatar, silentText, mutedText;
  } cases[] = {
      {0.4, 78, 155, 110, 150, 112},
      {1.0, 180, 230, 180, 220, 165},
      {0.15, 29, 60, 41, 60, 45},
  };
  for (const Case& c : cases) {
    const OverlayAlphas a = overlayAlphas(c.opacity);
    EXPECT_EQ(a.silentPill, c.silentPill) << c.opacity;
    EXPECT_EQ(a.speakingPill, c.speakingPill) << c.opacity;
    EXPECT_EQ(a.silentAvatar, c.silentAvatar) << c.opacity;
    EXPECT_EQ(a.silentText, c.silentText) << c.opacity;
    EXPECT_EQ(a.mutedText, c.mutedText) << c.opacity;
  }
}

TEST(OverlayLayout, InitialsAndLabels) {
  const std::pair<QString, QChar> initials[] = {
      {"alice", 'a'}, {"(bob)", 'b'}, {"  ( 张三", QChar(u'张')}, {"   ", ' '}, {"((", '('}};
  // The initial is the first character that is neither a space nor an opening parenthesis; a name
  // made only of such characters gives its first character.
  for (const auto& [name, initial] : initials)
    EXPECT_EQ(overlayInitial(name), initial) << name.toStdString();

  OverlayMember member{QStringLiteral("小明"), {}, false, false};
  EXPECT_EQ(overlayLabel(member), QStringLiteral("小明"));
  member.muted = true;
  // A muted member's label adds the muted suffix after a space and a middle dot.
  EXPECT_EQ(overlayLabel(member), QStringLiteral("小明 ·静音"));
}

TEST(OverlayLayout, NearestMonitorByOverlapThenDistance) {
  const QList<QRect> monitors{kPrimary, QRect(1920, 0, 1280, 1024)};
  // The window overlaps the second monitor most (380 by 400 against 20 by 400), so that one wins.
  // With no overlap the nearer monitor wins, and with no monitors the result is an empty rect.
  EXPECT_EQ(nearestMonitor(monitors, QRect(1900, 10, 400, 400)), monitors[1]);
  EXPECT_EQ(nearestMonitor(monitors, QRect(0, 0, 1920, 1080)), kPrimary);
  EXPECT_EQ(nearestMonitor(monitors, QRect(4000, 0, 100, 100)), monitors[1]);
  EXPECT_EQ(nearestMonitor(monitors, QRect(-500, 0, 100, 100)), kPrimary);
  EXPECT_TRUE(nearestMonitor({}, QRect(0, 0, 10, 10)).isEmpty());
}

// A borderless game covering the primary monitor, and a session with one member.
struct Visibility : ::testing::Test {
  // This is the host's own process id; windows of this process never show the overlay.
  static constexpr qint64 kOwnPid = 4242;
  VoiceOverlayState state;
  ForegroundWindow game;

  Visibility() {
    state.active = true;
    state.members = {OverlayMember{QStringLiteral("A"), {}, false, false}};
    game.id = 77;
    game.processId = 99;
    game.className = QStringLiteral("GameWindow");
    game.visible = true;
    game.frame = kPrimary;
  }
  bool shows(const ForegroundWindow& w) const {
    // Window ids 1 and 2 stand for the host's own window and the overlay, as the cases below use
    // them.
    return overlayShouldShow(state, w, kPrimary, kOwnPid, {1, 2});
  }
};

TEST_F(Visibility, ABorderlessGameCoveringTheMonitorShowsIt) {
  EXPECT_TRUE(shows(game));
  // Up to 6 pixels short on any side still counts.
  game.frame = QRect(6, 6, 1920 - 12, 1080 - 12);
  EXPECT_TRUE(shows(game));
  // Seven pixels off one edge is past the tolerance, whether at the left or at the bottom.
  game.frame = QRect(7, 0, 1920 - 7, 1080);
  EXPECT_FALSE(shows(game));
  game.frame = QRect(0, 0, 1920, 1080 - 7);
  EXPECT_FALSE(shows(game));
}

TEST_F(Visibility, TheSessionSettingsAndMembersComeFirst) {
  VoiceOverlayState s = state;
  s.enabled = false;
  // Disabled, inactive, without members or with no foreground window: each alone hides the
  // overlay.
  EXPECT_FALSE(overlayShouldShow(s, game, kPrimary, kOwnPid, {}));
  s = state;
  s.active = false;
  EXPECT_FALSE(overlayShouldShow(s, game, kPrimary, kOwnPid, {}));
  s = state;
  s.members.clear();
  EXPECT_FALSE(overlayShouldShow(s, game, kPrimary, kOwnPid, {}));
  EXPECT_FALSE(overlayShouldShow(state, std::nullopt, kPrimary, kOwnPid, {}));
}

TEST_F(Visibility, WindowsThatAreNoFullScreenProgram) {
  struct Case {
    const char* what;
    std::function<void(ForegroundWindow&)> change;
    bool shows;
  } cases[] = {
      {"the host's own window", [](auto& w) { w.id = 1; }, false},
      {"the overlay itself", [](auto& w) { w.id = 2; }, false},
      {"the host's process", [](auto& w) { w.processId = kOwnPid; }, false},
      {"an unknown process", [](auto& w) { w.processId = 0; }, true},
      {"the desktop", [](auto& w) { w.shellSurface = true; }, false},
      {"a taskbar by class", [](auto& w) { w.className = "shell_traywnd"; }, false},
      {"the start menu by class", [](auto& w) { w.className = "Windows.UI.Core.CoreWindow"; },
       false},
      {"hidden", [](auto& w) { w.visible = false; }, false},
      {"minimised", [](auto& w) { w.minimised = true; }, false},
      {"no readable frame", [](auto& w) { w.frame.reset(); }, false},
      {"maximised with a title bar and border",
       [](auto& w) { w.captioned = w.sizingBorder = w.maximised = true; }, false},
      {"resizable with a title bar", [](auto& w) { w.captioned = w.sizingBorder = true; }, false},
      {"maximised with a title bar", [](auto& w) { w.captioned = w.maximised = true; }, false},
      {"a title bar, fixed size, not maximised", [](auto& w) { w.captioned = true; }, true},
      {"borderless and maximised", [](auto& w) { w.maximised = w.sizingBorder = true; }, true},
  };
  // Each case changes one trait of the covering game window. Only an unknown process, a fixed-size
  // captioned window that is not maximised, and a borderless maximised window still show the
  // overlay.
  for (const Case& c : cases) {
    ForegroundWindow w = game;
    c.change(w);
    EXPECT_EQ(shows(w), c.shows) << c.what;
  }
}

}  // namespace
}  // namespace qorvel::host::overlay
