// The members grid and the member sheet: who may act on whom, what a tile and the sheet show,
// and the sheet's volume slider and actions against the simulated room.

#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/theme/app_motion.h"
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_avatar.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/speaking_mic_icon.h"
#include "design_system/widgets/step_volume_slider.h"
#include "features/room/voice_member_rules.h"
#include "features/room/voice_member_sheet.h"
#include "features/room/voice_member_tile.h"
#include "features/room/voice_members_grid.h"
#include "tests/app/features/room/voice_room_fixture.h"
#include "tests/support/screenshot.h"

#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

namespace qorvel::test {
namespace {

// Maps a C string to a role: nullptr gives no role at all, while "" gives a role that is an empty
// string, so the tables can test both cases.
std::optional<QString> role(const char* text) { return text ? std::optional<QString>(text) : std::nullopt; }

TEST(VoiceMemberRulesTest, OnlyAHigherRankModerates) {
  const struct {
    const char* viewer;
    const char* target;
    bool may;
  } rows[] = {
      {"owner", "admin", true},   {"owner", "member", true}, {"owner", "owner", false},
      {"admin", "member", true},  {"admin", "admin", false}, {"admin", "owner", false},
      {"member", "member", false}, {"owner", nullptr, false}, {"owner", "", false},
      {"owner", "guest", true},   {nullptr, "member", false}, {"admin", "guest", true},
  };
  // Per the rows, only a strictly higher rank moderates, and an unknown string such as guest ranks
  // below admin. A missing viewer role, or a missing or empty target role, allows nothing.
  for (const auto& row : rows)
    EXPECT_EQ(canModerateVoiceTarget(role(row.viewer), role(row.target)), row.may)
        << (row.viewer ? row.viewer : "-") << " on " << (row.target ? row.target : "-");
}

// The name is the identity in capitals, so "me" shows as ME in the tile checks.
ParticipantView member(const QString& identity, const std::optional<QString>& role = std::nullopt) {
  ParticipantView p;
  p.identity = identity;
  p.name = identity.toUpper();
  p.role = role;
  return p;
}

TEST(VoiceMemberRulesTest, ManagersMoveAnyoneButThemselvesAndModerateByRank) {
  const struct {
    bool canManage;
    const char* viewer;
    const char* target;
    bool local;
    bool moderate;
    bool move;
  } rows[] = {
      {true, "owner", "admin", false, true, true},     {true, "admin", "owner", false, false, true},
      {true, "admin", "admin", false, false, true},    {true, "admin", "member", false, true, true},
      {true, "owner", nullptr, false, false, true},    // no role: moved, not moderated
      {true, "owner", "owner", true, false, false},    // one's own tile
      {false, "member", "member", false, false, false}, {false, "owner", "member", false, false, false},
  };
  // Per the rows, nothing is offered without canManage, and one's own tile offers nothing.
  // Otherwise move is offered for any target, including a higher rank or one with no role, while
  // moderate still follows rank.
  for (const auto& row : rows) {
    ParticipantView target = member("t", role(row.target));
    target.isLocal = row.local;
    const VoiceMemberOffer offer = voiceMemberOffer(row.canManage, role(row.viewer), target);
    EXPECT_EQ(offer.moderate, row.moderate) << row.viewer << " " << (row.target ? row.target : "-");
    EXPECT_EQ(offer.move, row.move) << row.viewer << " " << (row.target ? row.target : "-");
  }
}

TEST(VoiceMemberRulesTest, TextsForStatusRolesAndQuestions) {
  // Status texts follow the precedence the steps below trace. Sharing shows only while the member
  // is unmuted and silent, muted overrides sharing, and speaking overrides both; the sheet's
  // sharing text is longer than the tile's.
  ParticipantView p = member("u");
  p.muted = false;
  EXPECT_EQ(voiceMemberTileStatus(p), QStringLiteral("在线"));
  p.screenSharing = true;
  EXPECT_EQ(voiceMemberTileStatus(p), QStringLiteral("正在共享"));
  EXPECT_EQ(voiceMemberSheetStatus(p), QStringLiteral("正在共享屏幕"));
  p.muted = true;
  EXPECT_EQ(voiceMemberTileStatus(p), QStringLiteral("麦克风已关闭"));
  EXPECT_EQ(voiceMemberSheetStatus(p), QStringLiteral("麦克风已关闭"));
  p.speaking = true;
  EXPECT_EQ(voiceMemberTileStatus(p), QStringLiteral("正在说话"));
  EXPECT_EQ(voiceMemberSheetStatus(p), QStringLiteral("正在说话"));

  EXPECT_EQ(voiceRoleChipText(QStringLiteral("owner")), QStringLiteral("频道主"));
  EXPECT_EQ(voiceRoleChipText(QStringLiteral("admin")), QStringLiteral("管理员"));
  EXPECT_EQ(voiceRoleChipText(QStringLiteral("member")), QStringLiteral("成员"));
  // An unknown role shows no chip rather than the lowest rank.
  EXPECT_EQ(voiceRoleChipText(std::nullopt), QString());
  // An empty role string shows no chip either, while an unrecognized one such as guest shows the
  // member chip.
  EXPECT_EQ(voiceRoleChipText(QString()), QString());
  EXPECT_EQ(voiceRoleChipText(QStringLiteral("guest")), QStringLiteral("成员"));

  EXPECT_EQ(voiceModerationQuestion("mute", "Bo"), QStringLiteral("管理员静音 Bo？对方本次及重新加入时都不能发言。"));
  EXPECT_EQ(voiceModerationQuestion("unmute", "Bo"), QStringLiteral("解除 Bo 的管理员静音？对方仍需自行开启麦克风。"));
  EXPECT_EQ(voiceModerationQuestion("stop-share", "Bo"), QStringLiteral("立即停止 Bo 的屏幕共享？"));
  EXPECT_EQ(voiceModerationQuestion("remove", "Bo"), QStringLiteral("将 Bo 移出当前语音频道？"));
  // Moving and banning have no confirmation question.
  EXPECT_EQ(voiceModerationQuestion("move", "Bo"), std::nullopt);
  EXPECT_EQ(voiceModerationQuestion("ban", "Bo"), std::nullopt);

  // The grid switches from two to three columns at a width of 900.
  EXPECT_EQ(voiceMembersGridColumns(899), 2);
  EXPECT_EQ(voiceMembersGridColumns(900), 3);
}

class VoiceMemberWidgetsTest : public ::testing::Test {
 protected:
  // A fixed dark theme and no animation mean colours and geometry are final as soon as a widget is
  // set; the destructor turns motion back on for later tests.
  VoiceMemberWidgetsTest() {
    applyAppTheme(AppTheme::dark());
    AppMotion::setEnabled(false);
  }
  ~VoiceMemberWidgetsTest() override { AppMotion::setEnabled(true); }
};

TEST_F(VoiceMemberWidgetsTest, ATileShowsItsMemberAndLightsUpWhileTheySpeak) {
  const AppTheme& theme = AppTheme::dark();
  ParticipantView me = member("me");
  me.isLocal = true;
  me.muted = false;
  QList<QString> tapped;
  // The callback appends the tapped member's identity to a list captured by reference.
  VoiceMemberTile tile(me, [&](const ParticipantView& p) { tapped << p.identity; });
  tile.resize(180, 180);
  tile.show();
  EXPECT_EQ(tile.nameText(), QStringLiteral("ME（我）"));
  EXPECT_EQ(tile.statusText(), QStringLiteral("在线"));
  EXPECT_FALSE(tile.showsShareGlyph());
  EXPECT_EQ(tile.avatar()->radius(), 34);
  EXPECT_DOUBLE_EQ(tile.borderWidth(), 1.0);
  EXPECT_TRUE(tile.micIcon()->micOn());

  me.speaking = true;
  me.audioLevel = 0.5;
  me.screenSharing = true;
  // setMember updates the same tile in place. Speaking widens the border to 2.5 in the theme's
  // speaking colour, and the mic fill follows audioLevel.
  tile.setMember(me);
  EXPECT_EQ(tile.statusText(), QStringLiteral("正在说话"));
  EXPECT_TRUE(tile.showsShareGlyph());
  EXPECT_DOUBLE_EQ(tile.borderWidth(), 2.5);
  EXPECT_EQ(tile.borderColor(), theme.semantic.speaking);
  EXPECT_DOUBLE_EQ(tile.micIcon()->shownFill(), 0.5);

  me.speaking = false;
  me.muted = true;
  tile.setMember(me);
  EXPECT_EQ(tile.statusText(), QStringLiteral("麦克风已关闭"));
  EXPECT_FALSE(tile.micIcon()->micOn());

  QTest::mouseClick(&tile, Qt::LeftButton);
  EXPECT_EQ(tapped, QList<QString>{"me"});
}

TEST_F(VoiceMemberWidgetsTest, TheGridKeepsTilesByIdentityInSquaresAndColumns) {
  VoiceMembersGrid grid({});
  // 312 is two 150-wide squares with a 12 gap, so b sits at x 162 and c wraps to the next row at y
  // 162.
  grid.resize(2 * 150 + 12, 400);
  grid.show();
  // Lets the resize reach the grid before members are laid out.
  QCoreApplication::processEvents();
  grid.setMembers({member("a"), member("b"), member("c")});
  ASSERT_EQ(grid.tiles().size(), 3);
  VoiceMemberTile* b = grid.tile("b");
  EXPECT_EQ(b->geometry(), QRect(162, 0, 150, 150));
  EXPECT_EQ(grid.tile("c")->geometry(), QRect(0, 162, 150, 150));
  // Two rows of 150 plus one 12 gap give a height of 312.
  EXPECT_EQ(grid.heightForWidth(312), 312);

  // "a" leaves, "d" comes: "b" keeps its tile and moves to the front.
  grid.setMembers({member("b"), member("c"), member("d")});
  // Tiles are kept by identity: b keeps the very same widget object, and a's tile is gone.
  EXPECT_EQ(grid.tile("b"), b);
  EXPECT_EQ(grid.tile("a"), nullptr);
  EXPECT_EQ(b->geometry().topLeft(), QPoint(0, 0));

  // 324 is three 100-wide squares with two 12 gaps. With three columns, d, the third tile, sits at
  // x 224, and the single row needs a height of 100.
  grid.resize(3 * 100 + 24, 400);
  QCoreApplication::processEvents();
  grid.setColumns(3);
  EXPECT_EQ(grid.tile("d")->geometry(), QRect(224, 0, 100, 100));
  EXPECT_EQ(grid.heightForWidth(324), 100);
}

class VoiceMemberSheetTest : public VoiceRoomFixture {
 public:
  // Theme and motion are set before the fixture's own SetUp and restored after its TearDown, in
  // mirror order.
  void SetUp() override {
    applyAppTheme(AppTheme::dark());
    AppMotion::setEnabled(false);
    VoiceRoomFixture::SetUp();
    window.resize(900, 700);
    window.show();
  }
  void TearDown() override {
    VoiceRoomFixture::TearDown();
    AppMotion::setEnabled(true);
  }
  // Joins as `viewer` with Bo (an admin) and Cy (no role) in the room.
  void joinWithOthers(const QString& viewer) {
    join("v1", viewer);
    // Bo's role comes from the community_role field of the metadata JSON; Cy has no metadata and
    // so no role. bo is kept so tests can rename it and publish tracks later.
    bo = room()->addRemoteParticipant({.identity = "bo", .name = "Bo", .metadata = R"({"community_role": "admin"})"});
    room()->addRemoteParticipant({.identity = "cy", .name = "Cy"});
    drain();
    // Three views: the local one plus Bo and Cy.
    ASSERT_EQ(st().participants.size(), 3);
  }
  ParticipantView view(const QString& identity) {
    for (const ParticipantView& p : st().participants)
      if (p.identity == identity) return p;
    // A missing identity fails the test but still returns a default view, so the caller can go on.
    ADD_FAILURE() << identity.toStdString();
    return {};
  }
  void save(const QString& name) {
    // Drains first so pending state and layout reach the window before it is captured.
    drain();
    EXPECT_TRUE(qorvel::testing::saveScreenshot(window, QStringLiteral("voice_member_sheet_") + name));
  }

  QWidget window;
  std::shared_ptr<livekit::SimulatedRemoteParticipant> bo;
};

TEST_F(VoiceMemberSheetTest, AnOwnerGetsEveryActionOnAnAdmin) {
  joinWithOthers("owner");
  VoiceMemberSheet sheet(*container, view("bo"), true, "owner");
  // The owner gets all five labels in this order, and the sheet lists stop-share even when Bo has
  // nothing to stop.
  EXPECT_EQ(sheet.actionLabels(),
            (QStringList{"服务器闭麦", "停止共享", "移动频道", "移出频道", "解除服务器闭麦"}));
  EXPECT_FALSE(sheet.actionTile("停止共享")->tappable());  // Bo shares nothing
  EXPECT_TRUE(sheet.actionTile("移出频道")->danger());
  EXPECT_EQ(sheet.roleText(), QStringLiteral("管理员"));
  EXPECT_EQ(sheet.nameText(), QStringLiteral("Bo"));
  EXPECT_EQ(sheet.volumeLabel(), QStringLiteral("单独音量（默认 100%，最高 200%）"));
  EXPECT_EQ(sheet.percentText(), QStringLiteral("100%"));
}

TEST_F(VoiceMemberSheetTest, AnAdminOnlyMovesOtherAdminsAndMembersWithoutARole) {
  joinWithOthers("admin");
  // An admin on another admin, or on Cy who has no role, gets move only; a viewer without manage
  // rights gets nothing.
  EXPECT_EQ(VoiceMemberSheet(*container, view("bo"), true, "admin").actionLabels(), QStringList{"移动频道"});
  VoiceMemberSheet cy(*container, view("cy"), true, "admin");
  EXPECT_EQ(cy.actionLabels(), QStringList{"移动频道"});
  EXPECT_TRUE(cy.roleText().isEmpty());  // Cy's role is unknown: no chip
  // The chip label is hidden, not just empty.
  EXPECT_TRUE(cy.findChild<QLabel*>(QStringLiteral("VoiceMemberSheetRole"))->isHidden());
  EXPECT_TRUE(VoiceMemberSheet(*container, view("bo"), false, "member").actionLabels().isEmpty());
}

TEST_F(VoiceMemberSheetTest, OnesOwnSheetHoldsOnlyTheGainSlider) {
  joinWithOthers("owner");
  // The local view comes first in the state's participants.
  const ParticipantView me = st().participants.first();
  ASSERT_TRUE(me.isLocal);
  VoiceMemberSheet sheet(*container, me, true, "owner");
  EXPECT_TRUE(sheet.actionLabels().isEmpty());
  EXPECT_TRUE(sheet.nameText().endsWith(QStringLiteral("（我）")));
  EXPECT_EQ(sheet.volumeLabel(), QStringLiteral("麦克风增益（默认 100%，最高 200%）"));
  EXPECT_EQ(sheet.volumeGlyph(), AppIconKind::microphone);
  // 40 steps up to 200% make each step 5%: a value of 30 is 30 × 5% = 150%, which the state holds
  // as a micGain of 1.5.
  EXPECT_EQ(sheet.slider()->steps(), 40);
  sheet.slider()->setValue(30);  // a move of the handle
  ASSERT_TRUE(waitFor([&] { return st().micGain == 1.5; }));
  EXPECT_EQ(sheet.percentText(), QStringLiteral("150%"));
}

TEST_F(VoiceMemberSheetTest, AnotherMembersVolumeGoesToZeroWithTheMutedGlyph) {
  joinWithOthers("member");
  // Another member's sheet starts with the speaker glyph and switches to speakerOff at 0%.
  VoiceMemberSheet sheet(*container, view("cy"), false, "member");
  EXPECT_EQ(sheet.volumeGlyph(), AppIconKind::speaker);
  sheet.slider()->setValue(0);
  EXPECT_EQ(sheet.percentText(), QStringLiteral("0%"));
  EXPECT_EQ(sheet.volumeGlyph(), AppIconKind::speakerOff);
  // The default of 1.0 makes the check fail unless an entry for cy was actually written as 0.0.
  ASSERT_TRUE(waitFor([&] { return st().participantVolumes.value("cy", 1.0) == 0.0; }));
  sheet.slider()->setValue(40);
  // The top step, 40, is a volume of 2.0.
  ASSERT_TRUE(waitFor([&] { return st().participantVolumes.value("cy") == 2.0; }));
  EXPECT_EQ(sheet.percentText(), QStringLiteral("200%"));
}

TEST_F(VoiceMemberSheetTest, AMemberWhoLeavesStaysAsLastSeen) {
  joinWithOthers("owner");
  VoiceMemberSheet sheet(*container, view("bo"), true, "owner");
  // While Bo is present, the sheet follows changes to the member, such as a new name.
  bo->setName("Bo2");
  drain();
  EXPECT_EQ(sheet.nameText(), QStringLiteral("Bo2"));
  room()->removeRemoteParticipant("bo");
  drain();
  ASSERT_EQ(st().participants.size(), 2);
  // After Bo leaves, the sheet keeps the last view it saw: name, identity and all five actions.
  EXPECT_EQ(sheet.nameText(), QStringLiteral("Bo2"));
  EXPECT_EQ(sheet.member().identity, QStringLiteral("bo"));
  EXPECT_EQ(sheet.actionLabels().size(), 5);
}

// "停止共享" follows the member while the sheet is open: it wakes when they start sharing and
// greys out when they stop.
TEST_F(VoiceMemberSheetTest, StopShareFollowsTheMembersShareWhileOpen) {
  joinWithOthers("owner");
  VoiceMemberSheet sheet(*container, view("bo"), true, "owner");
  AdminActionTile* stop = sheet.actionTile("停止共享");
  ASSERT_NE(stop, nullptr);
  EXPECT_FALSE(stop->tappable());
  // Publishing a screen-share video track is what makes the stop-share tile tappable.
  auto share = bo->publishTrack(livekit::TrackKind::video, livekit::TrackSource::screenShare);
  ASSERT_TRUE(waitFor([&] { return stop->tappable(); }));
  QStringList chosen;
  // actionChosen carries the action key, so the stop-share tile emits stop-share.
  QObject::connect(&sheet, &VoiceMemberSheet::actionChosen, [&](const QString& key) { chosen << key; });
  QTest::mouseClick(stop, Qt::LeftButton);
  EXPECT_EQ(chosen, QStringList{"stop-share"});
  bo->unpublishTrack(share);
  ASSERT_TRUE(waitFor([&] { return !stop->tappable(); }));
  // A greyed-out tile ignores the click, so the count stays at one.
  QTest::mouseClick(stop, Qt::LeftButton);
  EXPECT_EQ(chosen.size(), 1);
}

// The action tiles are 1.55 times as wide as high, two to a row 8 apart, at every window size: a
// window too short for the sheet scrolls it instead of squeezing the tiles.
TEST_F(VoiceMemberSheetTest, ActionTilesKeepTheirAspectInTheOpenSheet) {
  joinWithOthers("owner");
  // The sizes include a short 900 by 500 window and a narrow 400 by 600 one.
  for (const QSize size : {QSize(900, 900), QSize(600, 900), QSize(1400, 900), QSize(1280, 720), QSize(900, 500),
                           QSize(400, 600)}) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    window.resize(size);
    auto done = start(showVoiceMemberSheet(&window, *container, view("bo"), true, "owner",
                                           [](QString) -> QCoro::Task<void> { co_return; }));
    drain();
    // The sheet is found through the window's dialog layer, as a child of the top dialog.
    AppDialog* dialog = AppDialogLayer::forWindow(&window)->topDialog();
    ASSERT_NE(dialog, nullptr);
    auto* sheet = dialog->findChild<VoiceMemberSheet*>();
    ASSERT_NE(sheet, nullptr);
    const QRect mute = sheet->actionTile("服务器闭麦")->geometry();
    const QRect stop = sheet->actionTile("停止共享")->geometry();
    const QRect move = sheet->actionTile("移动频道")->geometry();
    for (const char* label : {"服务器闭麦", "停止共享", "移动频道", "移出频道"}) {
      const QRect r = sheet->actionTile(QString::fromUtf8(label))->geometry();
      ASSERT_GT(r.height(), 0) << label;
      EXPECT_NEAR(double(r.width()) / r.height(), 1.55, 0.02) << label << " " << r.width() << "x" << r.height();
    }
    // QRect::right() is left + width - 1, hence the extra 1: a mute tile at x 0 that is 155 wide
    // ends at 154, so stop at 163 leaves a gap of 8.
    EXPECT_EQ(stop.left() - mute.right() - 1, 8);
    EXPECT_EQ(move.top() - mute.bottom() - 1, 8);
    EXPECT_EQ(mute.size(), stop.size());
    // Nothing below the tiles is drawn over them.
    const QWidget* grid = sheet->actionTile("移动频道")->parentWidget();
    // Tile geometry is relative to its grid, so the move tile's bottom is mapped into sheet
    // coordinates before it is compared with the unmute row.
    EXPECT_GT(sheet->unmuteRow()->geometry().top(), grid->mapTo(sheet, move.bottomLeft()).y());
    // The dialog stays within the window height at every size.
    EXPECT_LE(dialog->height(), size.height());
    if (size == QSize(1280, 720)) save("action_tiles");
    // The dialog is dismissed and drained so the next size opens a fresh top dialog.
    dialog->dismiss();
    drain();
  }
}

TEST_F(VoiceMemberSheetTest, AnActionClosesTheSheetFirstThenRuns) {
  joinWithOthers("owner");
  QStringList ran;
  bool sheetOpenWhileRunning = true;
  auto done = start(showVoiceMemberSheet(&window, *container, view("bo"), true, "owner",
                                         [&](QString key) -> QCoro::Task<void> {
                                           ran << key;
                                           // Records whether any dialog is still on top at the
                                           // moment the action runs; false shows the sheet closed
                                           // first.
                                           sheetOpenWhileRunning = AppDialogLayer::forWindow(&window)->topDialog();
                                           co_return;
                                         }));
  drain();
  AppDialog* dialog = AppDialogLayer::forWindow(&window)->topDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->bottomSheet());
  save("owner_on_admin");
  auto* sheet = dialog->findChild<VoiceMemberSheet*>();
  ASSERT_NE(sheet, nullptr);
  QTest::mouseClick(sheet->actionTile("移出频道"), Qt::LeftButton);
  // done turns true once showVoiceMemberSheet has run the action and finished.
  ASSERT_TRUE(waitFor([&] { return *done; }));
  EXPECT_EQ(ran, QStringList{"remove"});
  EXPECT_FALSE(sheetOpenWhileRunning);

  // "关闭" closes it without an action; so does a greyed-out tile, which does nothing.
  ran.clear();
  done = start(showVoiceMemberSheet(&window, *container, view("bo"), true, "owner",
                                    [&](QString key) -> QCoro::Task<void> {
                                      ran << key;
                                      co_return;
                                    }));
  drain();
  sheet = AppDialogLayer::forWindow(&window)->topDialog()->findChild<VoiceMemberSheet*>();
  // The greyed-out stop-share tile neither closes the sheet nor runs anything.
  QTest::mouseClick(sheet->actionTile("停止共享"), Qt::LeftButton);
  drain();
  EXPECT_FALSE(*done);
  // The close button is found by its object name.
  QTest::mouseClick(sheet->findChild<AppButton*>(QStringLiteral("VoiceMemberSheetClose")), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return *done; }));
  // Closing ends the show call without running any action.
  EXPECT_TRUE(ran.isEmpty());
}

}  // namespace
}  // namespace qorvel::test
