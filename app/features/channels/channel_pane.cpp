/*
 * Builds the sidebar's channel pane. At the top is a header with the selected community's name,
 * channel count and role, plus invite, members and menu buttons. Below it sits the ChannelList,
 * wrapped in PullToRefresh, then the active voice card and an account row that opens profile
 * settings. The header re-renders on the workspace's list, selection and flag signals, and the
 * account row re-renders on auth state changes. Menu choices from the pane go through
 * runCommunityMenuEntry to CommunityActions. PullToRefresh watches the list's viewport and runs
 * one refresh at a time.
 */
#include "features/channels/channel_pane.h"

#include "base/async/detached.h"
#include "core/announcements/announcement_providers.h"
#include "core/auth/auth_controller.h"
#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_avatar.h"
#include "design_system/widgets/app_icon_button.h"
#include "design_system/widgets/app_menu.h"
#include "design_system/widgets/app_progress_spinner.h"
#include "design_system/widgets/element_text.h"
#include "features/channels/actions/community_actions.h"
#include "features/channels/active_voice_panel.h"
#include "features/channels/channel_list.h"
#include "features/channels/channel_list_rules.h"
#include "features/channels/clickable_row.h"
#include "features/channels/workspace_controller.h"
#include "features/members/members_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QWheelEvent>

namespace qorvel {
namespace {

// Plain text keeps community and user names from being read as rich text. Mouse transparency lets
// clicks reach the enclosing widget, such as the clickable account row. The "tone" property gives
// the stylesheet its muted look.
QLabel* paneLabel(const QFont& font, bool muted, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFont(font);
  label->setTextFormat(Qt::PlainText);
  if (muted) label->setProperty("tone", QStringLiteral("muted"));
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

}  // namespace

// ---- PullToRefresh ---------------------------------------------------------

PullToRefresh::PullToRefresh(QAbstractScrollArea* list, std::function<QCoro::Task<void>()> onRefresh,
                             QWidget* parent)
    : QWidget(parent), list_(list), onRefresh_(std::move(onRefresh)) {
  // Takes the list as a child and places it under the hidden spinner. The filter goes on the
  // viewport because wheel and mouse events for a scroll area arrive there.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  spinner_ = new AppProgressSpinner(20, 2.5, this);
  spinner_->hide();
  column->addWidget(spinner_, 0, Qt::AlignHCenter);
  list_->setParent(this);
  column->addWidget(list_, 1);
  list_->viewport()->installEventFilter(this);
}

bool PullToRefresh::atTop() const {
  const QScrollBar* bar = list_->verticalScrollBar();
  // This also holds when the list is too short to scroll, so a pull still works on a short list.
  return bar->value() == bar->minimum();
}

// Every event is still passed on, so the list keeps scrolling and its rows still get their clicks.
bool PullToRefresh::eventFilter(QObject* watched, QEvent* event) {
  if (watched != list_->viewport()) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Wheel: {
      // Seen before the list scrolls: a turn up counts only from the top.
      const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
      // A downward turn, or any turn away from the top, resets the sum, so only consecutive upward
      // turns made at the top add up to kWheelThreshold.
      if (dy <= 0 || !atTop()) {
        wheel_ = 0;
        break;
      }
      wheel_ += dy;
      if (wheel_ >= kWheelThreshold) {
        wheel_ = 0;
        pull();
      }
      break;
    }
    case QEvent::MouseButtonPress: {
      auto* press = static_cast<QMouseEvent*>(event);
      // A drag is tracked only when it starts at the top. Moves are measured from this y.
      if (press->button() == Qt::LeftButton && atTop()) dragStart_ = qRound(press->position().y());
      break;
    }
    case QEvent::MouseMove: {
      auto* move = static_cast<QMouseEvent*>(event);
      // Y grows downward, so a positive difference is a pull down. Resetting the start gives one
      // refresh per press however far the drag goes.
      if (dragStart_ && qRound(move->position().y()) - *dragStart_ >= kDragThreshold) {
        dragStart_.reset();
        pull();
      }
      break;
    }
    case QEvent::MouseButtonRelease:
      dragStart_.reset();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void PullToRefresh::pull() {
  // Pulls that arrive while a refresh runs are dropped rather than queued.
  if (refreshing_) return;
  detached(run(), "pull to refresh");
}

QCoro::Task<void> PullToRefresh::run() {
  // The pane can be destroyed while the refresh is awaited. The guard stops the code from touching
  // refreshing_ or the spinner after that.
  QPointer<PullToRefresh> self(this);
  refreshing_ = true;
  spinner_->show();
  co_await onRefresh_();
  if (!self) co_return;
  refreshing_ = false;
  spinner_->hide();
}

// ---- Member sheet ----------------------------------------------------------

AppDialog* showMembersSheet(state::Container& container, QWidget* context, const CommunitySummary& community) {
  auto* sheet = new AppDialog;
  sheet->setObjectName(QStringLiteral("membersSheet"));
  // The sheet is returned right away, while presentation runs detached, so callers can keep or
  // inspect it.
  sheet->setBottomSheet(true, 0.78);
  // The sheet closes by a click outside or Escape: the panel gets no close button.
  sheet->setBody(new MembersPanel(container, community.id, community.role, nullptr));
  detached(presentAppDialog(context, sheet), "members sheet");
  return sheet;
}

// ---- ChannelPane -----------------------------------------------------------

ChannelPane::ChannelPane(WorkspaceController& workspace, CommunityActions& actions, bool navigateToRoute,
                         QWidget* parent)
    : QFrame(parent), workspace_(workspace), actions_(actions), navigateToRoute_(navigateToRoute) {
  // The layout top to bottom: header, divider, the pull-to-refresh list, the voice card in 8px
  // margins, a divider and the account row.
  setObjectName(QStringLiteral("ChannelPane"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QWidget(this);
  header->setFixedHeight(72);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(16, 0, 8, 0);
  headerRow->setSpacing(0);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  QFont titleFont = kText.titleMedium.font();
  titleFont.setWeight(QFont::Bold);
  title_ = paneLabel(titleFont, false, header);
  title_->setObjectName(QStringLiteral("paneTitle"));
  subtitle_ = paneLabel(kText.bodySmall.font(), true, header);
  subtitle_->setObjectName(QStringLiteral("paneSubtitle"));
  texts->addStretch(1);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  texts->addStretch(1);
  headerRow->addLayout(texts, 1);
  // No handler is set yet: renderHeader binds the invite to the selected community's first
  // channel.
  invite_ = new AppIconButton(AppIconKind::share, QStringLiteral("邀请成员"), nullptr, header);
  invite_->setObjectName(QStringLiteral("paneInviteButton"));
  members_ = new AppIconButton(AppIconKind::group, QString(), [this] { toggleMembers(); }, header);
  members_->setObjectName(QStringLiteral("paneMembersButton"));
  menu_ = new AppIconButton(AppIconKind::moreVert, QStringLiteral("服务器操作"), nullptr, header);
  menu_->setObjectName(QStringLiteral("paneMenuButton"));
  menu_->setOnPressed([this] { openMenu(); });
  for (AppIconButton* button : {invite_, members_, menu_}) headerRow->addWidget(button);
  column->addWidget(header);
  auto* divider = new QFrame(this);
  divider->setProperty("divider", true);
  column->addWidget(divider);

  // The list is created without a parent; PullToRefresh takes ownership in its constructor.
  auto* list = new ChannelList(workspace_, ChannelListForm::pane, navigateToRoute_, nullptr);
  pull_ = new PullToRefresh(list, [this] { return refresh(); }, this);
  column->addWidget(pull_, 1);

  // Entering from the voice card follows the same navigateToRoute rule as the list. Leaving the
  // room is a coroutine, started detached.
  card_ = new ActiveVoicePanel(
      workspace_.container(), /*compact=*/false,
      {[this](const Channel& channel) { workspace_.enterChannel(channel, navigateToRoute_); },
       [this] { detached(workspace_.leaveVoiceRoom(), "leave from the voice card"); }},
      this);
  auto* cardMargins = new QHBoxLayout;
  cardMargins->setContentsMargins(8, 8, 8, 8);
  cardMargins->addWidget(card_);
  column->addLayout(cardMargins);

  auto* bottomDivider = new QFrame(this);
  bottomDivider->setProperty("divider", true);
  column->addWidget(bottomDivider);
  auto* account = new ClickableRow([this] { workspace_.pushPage(QStringLiteral("/settings/profile")); }, this);
  account->setObjectName(QStringLiteral("paneAccountRow"));
  account->setFixedHeight(60);
  auto* accountRow = new QHBoxLayout(account);
  accountRow->setContentsMargins(12, 0, 12, 0);
  accountRow->setSpacing(10);
  avatar_ = new AppAvatar(QString(), std::nullopt, 18, std::nullopt, account);
  avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
  accountRow->addWidget(avatar_);
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  QFont nameFont = kText.labelLarge.font();
  nameFont.setWeight(QFont::Bold);
  nickname_ = paneLabel(nameFont, false, account);
  auto* settings = paneLabel(kText.bodySmall.font(), true, account);
  settings->setText(QStringLiteral("设置"));
  names->addStretch(1);
  names->addWidget(nickname_);
  names->addWidget(settings);
  names->addStretch(1);
  accountRow->addLayout(names, 1);
  auto* chevron = new QLabel(account);
  chevron->setPixmap(tintedPixmap(appIcon(AppIconKind::chevronRight), 18, AppTheme::current().colors.onSurfaceVariant,
                                  devicePixelRatioF()));
  chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
  accountRow->addWidget(chevron);
  column->addWidget(account);

  // flagsChanged is connected too, so the members button's icon follows membersPanelOpen. The auth
  // subscription lives in auth_ for the pane's lifetime, and both render calls fill the widgets
  // once before any signal arrives.
  connect(&workspace_, &WorkspaceController::listChanged, this, &ChannelPane::renderHeader);
  connect(&workspace_, &WorkspaceController::selectionChanged, this, &ChannelPane::renderHeader);
  connect(&workspace_, &WorkspaceController::flagsChanged, this, &ChannelPane::renderHeader);
  auth_ = workspace_.container().listen(authProvider, [this](const AuthState&) { renderAccount(); });
  renderHeader();
  renderAccount();
}

QString ChannelPane::title() const { return title_->text(); }
QString ChannelPane::subtitle() const { return subtitle_->text(); }

void ChannelPane::renderHeader() {
  const CommunitySummary* community = workspace_.selectedCommunity();
  if (community == nullptr) {
    title_->setText(QStringLiteral("选择一个服务器"));
    subtitle_->setText(QStringLiteral("加入或创建你的游戏空间"));
  } else {
    title_->setText(community->name);
    subtitle_->setText(QString::number(community->channels.size()) + QStringLiteral(" 个频道 · ") +
                       communityRoleText(community->role));
  }
  // Invite needs a channel to invite into. The lambda copies that channel, so it does not hold a
  // pointer into the workspace's summary.
  invite_->setVisible(community != nullptr && !community->channels.isEmpty());
  if (community != nullptr && !community->channels.isEmpty()) {
    const Channel first = community->channels.front();
    invite_->setOnPressed([this, first] { actions_.showInvite(first); });
  }
  members_->setVisible(community != nullptr);
  menu_->setVisible(community != nullptr);
  menu_->setEnabled(community != nullptr);
  // The icon and tooltip follow the flag even on narrow windows, where the button opens the sheet
  // instead.
  const bool open = workspace_.state().membersPanelOpen;
  members_->setIconKind(open ? AppIconKind::groupFilled : AppIconKind::group);
  members_->setToolTip(open ? QStringLiteral("隐藏成员列表") : QStringLiteral("显示成员列表"));
  members_->setAccessibleName(members_->toolTip());
}

void ChannelPane::renderAccount() {
  const AuthState auth = workspace_.container().read(authProvider);
  // With no signed-in user, the row shows "用户" and the avatar's image is cleared.
  const QString name = auth.user ? auth.user->nickname : QStringLiteral("用户");
  nickname_->setText(name);
  avatar_->setName(name);
  avatar_->setImageUrl(auth.user ? auth.user->avatarUrl : std::nullopt);
}

void ChannelPane::toggleMembers() {
  const CommunitySummary* community = workspace_.selectedCommunity();
  if (community == nullptr) return;
  // Desktop windows show the panel beside the content; others open the sheet.
  if (workspace_.desktopWindow()) {
    workspace_.setMembersPanelOpen(!workspace_.state().membersPanelOpen);
  } else {
    showMembersSheet(workspace_.container(), this, *community);
  }
}

// The same labels, in the same order, as openMenu shows; empty when no community is selected.
QStringList ChannelPane::menuEntries() const {
  QStringList texts;
  if (const CommunitySummary* community = workspace_.selectedCommunity())
    for (const MenuEntry& entry : paneMenuEntries(community->role)) texts << entry.label;
  return texts;
}

QMenu* ChannelPane::openMenu() {
  const CommunitySummary* community = workspace_.selectedCommunity();
  if (community == nullptr) return nullptr;
  QList<AppMenuItem> items;
  for (const MenuEntry& entry : paneMenuEntries(community->role)) items.append({entry.code, entry.label, entry.danger});
  // The callback captures the id rather than the summary pointer. When an entry is chosen it looks
  // the community up again, so a community removed while the menu was open is skipped. The
  // QPointer covers a pane destroyed in the meantime.
  const QString id = community->id;
  QPointer<ChannelPane> self(this);
  return showAppMenu(menu_, items, [self, id](const QString& code) {
    if (!self) return;
    if (const CommunitySummary* chosen = self->workspace_.community(id)) runCommunityMenuEntry(self->actions_, code, *chosen);
  });
}

// Handles the codes from both the pane menu and the card menu. Unknown codes are ignored, and
// "invite" does nothing when the community has no channels.
void runCommunityMenuEntry(CommunityActions& actions, const QString& code, const CommunitySummary& community) {
  if (code == QStringLiteral("invite")) {
    if (!community.channels.isEmpty()) actions.showInvite(community.channels.front());
  } else if (code == QStringLiteral("rename")) {
    actions.renameCommunity(community);
  } else if (code == QStringLiteral("avatar")) {
    actions.uploadCommunityAvatar(community);
  } else if (code == QStringLiteral("voice")) {
    actions.createVoiceChannel(community.id);
  } else if (code == QStringLiteral("leave")) {
    actions.leaveCommunity(community);
  } else if (code == QStringLiteral("delete")) {
    actions.deleteCommunity(community);
  }
}

QCoro::Task<void> ChannelPane::refresh() {
  state::Container& container = workspace_.container();
  // Both providers are invalidated before the channels are fetched. The spinner stays visible
  // until refreshChannels completes, because PullToRefresh awaits this task.
  container.invalidate(activeAnnouncementsProvider);
  container.invalidate(appVersionInfoProvider);
  co_await workspace_.refreshChannels();
}

void ChannelPane::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The whole rect is filled with the sidebar surface, so the areas between child widgets take the
  // sidebar colour.
  p.fillRect(rect(), AppTheme::current().surfaces.sidebar);
}

}  // namespace qorvel
