// The members area of the room page against the simulated room and the fake backend: the
// spinner while joining, the heading and grid, and the member sheet's confirmed moderation and
// move with their notices.

#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/overlay/app_notice.h"
#include "design_system/theme/app_motion.h"
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_button.h"
#include "features/room/room_content.h"
#include "features/room/voice_member_sheet.h"
#include "features/room/voice_member_tile.h"
#include "features/room/voice_members_grid.h"
#include "tests/app/features/room/room_calls_fake.h"
#include "tests/app/features/room/voice_room_fixture.h"
#include "tests/support/screenshot.h"

#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

namespace qorvel::test {
namespace {

// Fixture for a 1000x720 window holding one RoomContent for channel 7, viewed as "admin", wired to
// a FakeRoomCalls over the room controller.
class RoomContentTest : public VoiceRoomFixture {
 public:
  void SetUp() override {
    applyAppTheme(AppTheme::dark());
    AppMotion::setEnabled(false);
    VoiceRoomFixture::SetUp();
    window.resize(1000, 720);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    // `calls` is made before the content because the content takes calls->bind(), whose lambdas
    // point back at `calls`; being a member, it outlives `content`, which TearDown deletes first.
    calls = std::make_unique<FakeRoomCalls>(voice());
    content = new RoomContent(*container, voiceChannel("7", "admin"), calls->bind(), &window);
    column->addWidget(content);
    window.show();
    // A minute-long notice keeps each notice on screen long enough for the waits to read its text.
    AppNoticeBar::forWindow(&window)->setDuration(std::chrono::milliseconds(60000));
  }
  void TearDown() override {
    delete content;
    VoiceRoomFixture::TearDown();
    AppMotion::setEnabled(true);
  }
  // Joins channel 7 as `viewer` with Bo (a member) in the room.
  void joinWithBo(const QString& viewer) {
    join("7", viewer);
    // The metadata gives Bo the member role. The drain lets the content pick up the new
    // participant before a test looks for Bo's tile.
    room()->addRemoteParticipant({.identity = "bo", .name = "Bo", .metadata = R"({"community_role": "member"})"});
    drain();
  }
  AppDialog* topDialog() { return AppDialogLayer::forWindow(&window)->topDialog(); }
  // Opens Bo's sheet from the tile and picks an action there.
  void pick(const QString& label) {
    VoiceMemberTile* tile = content->grid()->tile("bo");
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return topDialog() && topDialog()->findChild<VoiceMemberSheet*>(); }));
    auto* sheet = topDialog()->findChild<VoiceMemberSheet*>();
    // The unmute action sits in the sheet's own row, not among the action tiles, so that one label
    // is looked up through unmuteRow.
    QWidget* action = label == QStringLiteral("解除服务器闭麦") ? sheet->unmuteRow() : sheet->actionTile(label);
    ASSERT_NE(action, nullptr) << label.toStdString();
    QTest::mouseClick(action, Qt::LeftButton);
    drain();
  }
  QString notice() { return AppNoticeBar::forWindow(&window)->text(); }
  static Channel destination(const QString& id, const QString& name, bool locked) {
    Channel c = voiceChannel(id, "admin", locked);
    c.name = name;
    return c;
  }
  void save(const QString& name) {
    drain();
    EXPECT_TRUE(qorvel::testing::saveScreenshot(window, QStringLiteral("room_content_") + name));
  }

  QWidget window;
  std::unique_ptr<FakeRoomCalls> calls;
  RoomContent* content = nullptr;
};

TEST_F(RoomContentTest, WhileJoiningOnlyTheSpinner) {
  scriptJoin("7", /*holdToken=*/true);
  auto done = start(voice().connect(voiceChannel("7", "admin")));
  ASSERT_TRUE(waitFor([&] { return st().status == VoiceConnectionStatus::connecting; }));
  EXPECT_TRUE(content->showsSpinner());
  save("joining");
  // Leaving ends the held connect, so the spinner goes once the room is back to idle.
  testing::awaitTask(voice().leave());
  waitFor([&] { return *done; });
  EXPECT_FALSE(content->showsSpinner());
}

TEST_F(RoomContentTest, TheHeadingCountsTheMembersAndTheWindowChoosesTheColumns) {
  joinWithBo("admin");
  EXPECT_FALSE(content->showsSpinner());
  // Two members: the viewer and Bo.
  EXPECT_EQ(content->headingText(), QStringLiteral("房间成员 · 2"));
  EXPECT_EQ(content->grid()->tiles().size(), 2);
  EXPECT_TRUE(content->canManage());
  EXPECT_EQ(content->grid()->columns(), 3);
  save("wide");
  // Three columns at 1000 and at 900 wide and two at 899, so the window's width switches the grid
  // between 899 and 900.
  window.resize(899, 720);
  drain();
  EXPECT_EQ(content->grid()->columns(), 2);
  window.resize(900, 720);
  drain();
  EXPECT_EQ(content->grid()->columns(), 3);
}

TEST_F(RoomContentTest, AConfirmedMuteIsSentAndNoticed) {
  joinWithBo("admin");
  pick(QStringLiteral("服务器闭麦"));
  AppDialog* confirm = topDialog();
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm->title(), QStringLiteral("确认管理操作"));
  EXPECT_EQ(confirm->message(), QStringLiteral("管理员静音 Bo？对方本次及重新加入时都不能发言。"));
  save("confirm_mute");
  QTest::mouseClick(confirm->findChild<AppButton*>(QStringLiteral("confirmButton")), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return notice() == QStringLiteral("管理操作已执行"); }));
  // Only the confirm button sends the call; the log shows exactly one mute with Bo's identity.
  EXPECT_EQ(calls->log, QStringList{"mute bo on"});
}

TEST_F(RoomContentTest, ADismissedConfirmationSendsNothing) {
  joinWithBo("admin");
  pick(QStringLiteral("移出频道"));
  ASSERT_NE(topDialog(), nullptr);
  EXPECT_EQ(topDialog()->message(), QStringLiteral("将 Bo 移出当前语音频道？"));
  // A click near the layer's corner lands outside the dialog and dismisses it as a refusal.
  QTest::mouseClick(AppDialogLayer::forWindow(&window), Qt::LeftButton, {}, QPoint(5, 5));
  drain();
  EXPECT_EQ(topDialog(), nullptr);
  EXPECT_TRUE(calls->log.isEmpty());
  EXPECT_TRUE(notice().isEmpty());
}

TEST_F(RoomContentTest, ARefusedActionShowsTheServersMessage) {
  joinWithBo("admin");
  // The fake now refuses and writes this text into the room's error, which the notice then shows.
  calls->result = false;
  calls->error = QStringLiteral("没有权限");
  pick(QStringLiteral("解除服务器闭麦"));
  ASSERT_NE(topDialog(), nullptr);
  EXPECT_EQ(topDialog()->message(), QStringLiteral("解除 Bo 的管理员静音？对方仍需自行开启麦克风。"));
  QTest::mouseClick(topDialog()->findChild<AppButton*>(QStringLiteral("confirmButton")), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return notice() == QStringLiteral("没有权限"); }));
  EXPECT_EQ(calls->log, QStringList{"mute bo off"});
  // Refused without a message: the general text.
  calls->error.reset();
  // The earlier error is cleared from the room, because the fake writes nothing without an
  // `error`. Otherwise the old text would still be in the room and would be shown again.
  voice().setState(st().copyWith({.clearError = true}));
  pick(QStringLiteral("移出频道"));
  QTest::mouseClick(topDialog()->findChild<AppButton*>(QStringLiteral("confirmButton")), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return notice() == QStringLiteral("管理操作失败"); }));
}

TEST_F(RoomContentTest, MovingListsTheOtherVoiceChannelsLockedOnesMarked) {
  joinWithBo("admin");
  // One unlocked and one locked destination. The dialog lists them in order, and the locked label
  // is in the same row as its name.
  calls->destinations = QList<Channel>{destination("8", "Lobby", false), destination("9", "Back room", true)};
  pick(QStringLiteral("移动频道"));
  ASSERT_TRUE(waitFor([&] { return topDialog() != nullptr; }));
  AppDialog* dialog = topDialog();
  EXPECT_EQ(dialog->title(), QStringLiteral("移动 Bo"));
  QList<QLabel*> names = dialog->findChildren<QLabel*>(QStringLiteral("MoveOptionName"));
  ASSERT_EQ(names.size(), 2);
  EXPECT_EQ(names[0]->text(), QStringLiteral("Lobby"));
  EXPECT_EQ(names[1]->text(), QStringLiteral("Back room"));
  // Only the locked one says so.
  QList<QLabel*> locked = dialog->findChildren<QLabel*>(QStringLiteral("MoveOptionLocked"));
  ASSERT_EQ(locked.size(), 1);
  EXPECT_EQ(locked[0]->parentWidget(), names[1]->parentWidget());
  save("move");
  // The name label's parent is the clickable row, which sends a move to channel 9.
  QTest::mouseClick(names[1]->parentWidget(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return notice() == QStringLiteral("已移动到 Back room"); }));
  EXPECT_EQ(calls->log, (QStringList{"destinations", "move bo 9"}));
}

TEST_F(RoomContentTest, MovingWithNowhereToGoOrNoListSaysSo) {
  joinWithBo("admin");
  pick(QStringLiteral("移动频道"));
  // The default empty list gives a notice instead of a dialog.
  ASSERT_TRUE(waitFor([&] { return notice() == QStringLiteral("没有其他可用的语音频道"); }));
  EXPECT_EQ(topDialog(), nullptr);
  // With no list at all the fake throws, and the content reports that the list could not be
  // loaded.
  calls->destinations.reset();
  pick(QStringLiteral("移动频道"));
  ASSERT_TRUE(waitFor([&] { return notice() == QStringLiteral("无法加载目标语音频道"); }));
  EXPECT_EQ(topDialog(), nullptr);
  // A refused move: the room's error, else the general text.
  calls->destinations = QList<Channel>{destination("8", "Lobby", false)};
  // The fake refuses, and no error has been set in this test, so the general move-failure text is
  // shown.
  calls->result = false;
  pick(QStringLiteral("移动频道"));
  ASSERT_TRUE(waitFor([&] { return topDialog() != nullptr; }));
  QTest::mouseClick(topDialog()->findChildren<QLabel*>(QStringLiteral("MoveOptionName"))[0]->parentWidget(),
                    Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return notice() == QStringLiteral("移动失败"); }));
}

}  // namespace
}  // namespace qorvel::test
