/*
 * Hosts the channels feature and swaps among three whole-page layouts (mobile, compact, desktop)
 * chosen by window class. One WorkspaceController and one CommunityActions, created in the
 * constructor, outlive every layout. chooseLayout runs on show and resize, tells the controller
 * the window class, and rebuilds only when the wanted layout differs. A rebuild deletes the old
 * page and wires every ChannelList in the new one to the actions. The desktop layout also has a
 * content area and an optional members panel, both following the controller's selection and flags.
 */
#include "features/channels/channels_screen.h"

#include "base/async/detached.h"
#include "design_system/overlay/app_notice.h"
#include "design_system/widgets/app_brand_mark.h"
#include "design_system/widgets/app_icon_button.h"
#include "features/announcements/announcement_marquee.h"
#include "features/announcements/update_banner.h"
#include "features/channels/actions/community_actions.h"
#include "features/channels/channel_list.h"
#include "features/channels/channel_preview.h"
#include "features/channels/active_voice_panel.h"
#include "features/channels/channel_pane.h"
#include "features/channels/community_chips.h"
#include "features/channels/mobile_account_bar.h"
#include "features/channels/server_rail.h"
#include "features/channels/workspace_content_area.h"
#include "features/channels/workspace_controller.h"
#include "features/channels/workspace_landing.h"
#include "features/chat/text_channel_screen.h"
#include "features/members/members_panel.h"
#include "features/room/room_screen.h"
#include "features/room/voice_room_controller.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace qorvel {
namespace {

constexpr int kMembersPanelWidth = 280;

// The three layouts: wide windows take the desktop one.
AppWindowClass layoutFor(AppWindowClass windowClass) {
  // Wide windows share the desktop layout, so growing from desktop to wide rebuilds nothing.
  return windowClass == AppWindowClass::wide ? AppWindowClass::desktop : windowClass;
}

QFrame* verticalDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setProperty("divider", QStringLiteral("vertical"));
  return line;
}

}  // namespace

ChannelsScreen::ChannelsScreen(state::Container& container, QWidget* parent)
    : QWidget(parent),
      container_(container),
      workspace_(new WorkspaceController(container, this)),
      actions_(std::make_unique<CommunityActions>(*workspace_, this)) {
  setObjectName(QStringLiteral("ChannelsScreen"));
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  connect(workspace_, &WorkspaceController::noticeRequested, this,
          [this](const QString& text) { showAppNotice(this, text); });
  chooseLayout();
}

// The page goes first, while actions_ still exists: the unique_ptr member is destroyed after this
// body, and child widgets only later in ~QWidget.
ChannelsScreen::~ChannelsScreen() {
  // The layout's widgets hold references to the controller and the actions.
  delete layout_.data();
}

WorkspaceContentArea* ChannelsScreen::contentArea() const { return content_.data(); }

void ChannelsScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  chooseLayout();
}

void ChannelsScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  chooseLayout();
}

void ChannelsScreen::chooseLayout() {
  // The controller hears every window class, including wide, even when the layout stays.
  const AppWindowClass windowClass = ResponsiveContext::windowClass(this);
  workspace_->setWindowClass(windowClass);
  const AppWindowClass wanted = layoutFor(windowClass);
  // With no page yet, or the page already deleted, a new one is always built.
  if (layout_ && wanted == layoutClass_) return;
  layoutClass_ = wanted;
  // Deleting the page also deletes its lists, content area and members panel; content_ and
  // members_ then read null, which the desktop functions check.
  delete layout_.data();
  switch (wanted) {
    case AppWindowClass::mobile:
      layout_ = _mobileWorkspace();
      break;
    case AppWindowClass::compact:
      layout_ = _compactWorkspace();
      break;
    default:
      layout_ = _desktopWorkspace();
      break;
  }
  root_->addWidget(layout_);
  // Each ChannelList's requests go to the shared actions. A community menu choice is dropped when
  // the controller no longer knows that community id.
  for (ChannelList* list : layout_->findChildren<ChannelList*>()) {
    connect(list, &ChannelList::joinRequested, this, [this] { actions_->joinCommunity(); });
    connect(list, &ChannelList::createRequested, this, [this] { actions_->createCommunity(); });
    connect(list, &ChannelList::channelMenuChosen, this,
            [this](const QString& code, const Channel& channel) { actions_->runChannelMenuEntry(code, channel); });
    connect(list, &ChannelList::communityMenuChosen, this,
            [this](const QString& code, const QString& communityId) {
              if (const CommunitySummary* community = workspace_->community(communityId))
                runCommunityMenuEntry(*actions_, code, *community);
            });
  }
}

QWidget* ChannelsScreen::bannerColumn(QWidget* parent) {
  auto* banners = new QWidget(parent);
  auto* column = new QVBoxLayout(banners);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new UpdateBanner(container_, banners));
  column->addWidget(new AnnouncementMarquee(container_, AnnouncementMarqueeController::kRefreshInterval, banners));
  return banners;
}

QWidget* ChannelsScreen::_desktopWorkspace() {
  auto* page = new QFrame(this);
  page->setObjectName(QStringLiteral("desktopWorkspace"));
  page->setProperty("surface", QStringLiteral("page"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(bannerColumn(page));
  auto* row = new QHBoxLayout;
  desktopRow_ = row;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // Row order: rail, a pane fixed at 264 px, divider, then content stretching to fill;
  // showMembersPanel appends the panel at the end.
  row->addWidget(new ServerRail(*workspace_, *actions_, /*bordered=*/true, page));
  auto* pane = new ChannelPane(*workspace_, *actions_, /*navigateToRoute=*/false, page);
  pane->setFixedWidth(264);
  row->addWidget(pane);
  row->addWidget(verticalDivider(page));
  content_ = new WorkspaceContentArea(page);
  row->addWidget(content_, 1);
  column->addLayout(row, 1);

  // content_ is the context object, so these connections go away with the page when the layout is
  // replaced.
  connect(workspace_, &WorkspaceController::selectionChanged, content_.data(), [this] {
    showDesktopContent();
    showMembersPanel();
  });
  connect(workspace_, &WorkspaceController::flagsChanged, content_.data(), [this] { showMembersPanel(); });
  showDesktopContent();
  showMembersPanel();
  return page;
}

void ChannelsScreen::showMembersPanel() {
  const CommunitySummary* community = workspace_->selectedCommunity();
  // The panel needs the open flag, a selected community and a desktop content area; otherwise any
  // existing panel is deleted.
  const bool wanted = workspace_->state().membersPanelOpen && community != nullptr && content_;
  if (!wanted) {
    delete members_.data();
    return;
  }
  if (members_) {
    // An existing panel is pointed at the newly selected community instead of being rebuilt.
    members_->setCommunity(community->id, community->role);
    return;
  }
  // Closing only clears the controller's flag; the panel is removed when this function next runs
  // with the flag off.
  members_ = new MembersPanel(
      container_, community->id, community->role, [this] { workspace_->setMembersPanelOpen(false); },
      content_->parentWidget());
  members_->setFixedWidth(kMembersPanelWidth);
  desktopRow_->addWidget(members_);
}

// Builds an identity for the view: an opened channel by type and id, else the focused channel's
// preview, else the selected community's landing (empty id when none). buildContent follows the
// same order to create the widget.
void ChannelsScreen::showDesktopContent() {
  if (!content_) return;
  const auto& opened = workspace_->openedChannel();
  const auto& focused = workspace_->focusedChannel();
  QString identity;
  if (opened) {
    identity = (opened->type == QStringLiteral("text") ? QStringLiteral("text-") : QStringLiteral("voice-")) +
               opened->id;
  } else if (focused) {
    identity = QStringLiteral("preview-") + focused->id;
  } else {
    const CommunitySummary* community = workspace_->selectedCommunity();
    identity = QStringLiteral("landing-") + (community ? community->id : QString());
  }
  content_->showContent(identity, [this](QWidget* parent) { return buildContent(parent); });
}

QWidget* ChannelsScreen::buildContent(QWidget* parent) {
  const auto& opened = workspace_->openedChannel();
  if (opened && opened->type == QStringLiteral("text")) return new TextChannelScreen(container_, *opened, parent);
  if (opened) {
    // Closing the room page shows the focused channel's preview again.
    QPointer<WorkspaceController> workspace(workspace_);
    const QString id = opened->id;
    return new RoomScreen(
        container_, *opened,
        [workspace, id] {
          if (workspace) workspace->closeOpenedChannel(id);
        },
        parent);
  }
  if (const auto& focused = workspace_->focusedChannel()) return new ChannelPreviewPane(*workspace_, *focused, parent);
  return new WorkspaceLanding(*workspace_, *actions_, parent);
}

// No content area here, so content_ stays null and the desktop-only functions return early.
QWidget* ChannelsScreen::_compactWorkspace() {
  auto* page = new QFrame(this);
  page->setObjectName(QStringLiteral("compactWorkspace"));
  page->setProperty("surface", QStringLiteral("page"));
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(new ServerRail(*workspace_, *actions_, /*bordered=*/false, page));
  row->addWidget(new ChannelPane(*workspace_, *actions_, /*navigateToRoute=*/true, page), 1);
  return page;
}

QWidget* ChannelsScreen::_mobileWorkspace() {
  auto* page = new QFrame(this);
  page->setObjectName(QStringLiteral("mobileWorkspace"));
  page->setProperty("surface", QStringLiteral("page"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* appBar = new QFrame(page);
  appBar->setObjectName(QStringLiteral("mobileAppBar"));
  appBar->setProperty("topBar", true);
  auto* bar = new QHBoxLayout(appBar);
  bar->setContentsMargins(16, 8, 8, 8);
  bar->addWidget(new AppBrandMark(/*showName=*/true, /*compact=*/true, appBar));
  bar->addStretch(1);
  auto* join = new AppIconButton(
      AppIconKind::personAdd, QStringLiteral("通过频道码加入"), [this] { actions_->joinCommunity(); }, appBar);
  join->setObjectName(QStringLiteral("mobileJoinButton"));
  bar->addWidget(join);
  // Starts with no tooltip and no action; updateFromList sets both.
  auto* add = new AppIconButton(AppIconKind::add, QString(), nullptr, appBar);
  add->setObjectName(QStringLiteral("mobileAddButton"));
  bar->addWidget(add);
  column->addWidget(appBar);

  column->addWidget(bannerColumn(page));
  auto* chips = new MobileCommunityHeader(*workspace_, *actions_, page);
  column->addWidget(chips);
  column->addWidget(new ChannelList(*workspace_, ChannelListForm::mobile, /*navigateToRoute=*/true, page), 1);

  auto* bottom = new QWidget(page);
  auto* bottomColumn = new QVBoxLayout(bottom);
  bottomColumn->setContentsMargins(12, 8, 12, 12);
  bottomColumn->setSpacing(8);
  // The card follows the voice room by itself: nothing else here is rebuilt for it.
  bottomColumn->addWidget(new ActiveVoicePanel(
      container_, /*compact=*/true,
      {[this](const Channel& channel) { workspace_->pushChannelPage(channel); },
       [this] { detached(workspace_->leaveVoiceRoom(), "leave from the voice card"); }},
      bottom));
  bottomColumn->addWidget(new MobileAccountBar(
      container_, [this] { workspace_->pushPage(QStringLiteral("/settings/profile")); }, bottom));
  column->addWidget(bottom);

  // The owned community turns the add button from creating a community into a
  // new voice channel there (not in the selected one).
  auto updateFromList = [this, add, chips] {
    // The community chips show only when at least one community exists.
    chips->setVisible(!workspace_->communities().isEmpty());
    if (const auto owned = workspace_->ownedCommunityId()) {
      const QString id = *owned;
      add->setToolTip(QStringLiteral("创建语音频道"));
      // The id is copied out of the optional so the action keeps it after the list changes.
      add->setOnPressed([this, id] { actions_->createVoiceChannel(id); });
    } else {
      add->setToolTip(QStringLiteral("创建私人服务器"));
      add->setOnPressed([this] { actions_->createCommunity(); });
    }
    add->setAccessibleName(add->toolTip());
  };
  // page is the context, so the connection dies with this layout; the direct call sets the initial
  // state.
  connect(workspace_, &WorkspaceController::listChanged, page, updateFromList);
  updateFromList();

  return page;
}

}  // namespace qorvel
