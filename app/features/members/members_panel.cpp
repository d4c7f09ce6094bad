/*
 * The members side panel. It loads a community's member list and shows a loading, error, empty or
 * list view in one body slot under a fixed header. It refreshes silently on a timer and reloads
 * after each successful member action. Loads run as detached coroutines; each remembers the
 * community id it started for and discards its result if the panel switched communities or was
 * destroyed meanwhile. render picks the view from members_, loading_ and error_. When a list
 * replaces a list, fillList patches the rows in place by user id; any other change swaps the body
 * widget.
 */
#include "features/members/members_panel.h"

#include "base/async/detached.h"
#include "base/errors/errors.h"
#include "core/api/api_providers.h"
#include "core/auth/auth_controller.h"
#include "design_system/overlay/app_confirm_dialog.h"
#include "design_system/overlay/app_notice.h"
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_icon_button.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/app_states.h"
#include "features/members/member_role_sheet.h"
#include "features/members/member_rules.h"
#include "features/members/member_tile.h"

#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace qorvel {
namespace {

// Headings carry the object name "memberSection", which fillList uses to find and drop them.
// sectionTitles finds them as the only QLabel items in the column.
QLabel* sectionHeading(const QString& text, QWidget* parent) {
  auto* heading = new QLabel(text, parent);
  heading->setObjectName(QStringLiteral("memberSection"));
  heading->setProperty("textStyle", QStringLiteral("labelMedium"));
  heading->setProperty("tone", QStringLiteral("muted"));
  heading->setContentsMargins(16, 12, 16, 4);
  return heading;
}

}  // namespace

MembersPanel::MembersPanel(state::Container& container, QString communityId, QString role,
                           std::function<void()> onClose, QWidget* parent)
    : QFrame(parent),
      container_(container),
      communityId_(std::move(communityId)),
      role_(std::move(role)),
      onClose_(std::move(onClose)) {
  setObjectName(QStringLiteral("MembersPanel"));
  column_ = new QVBoxLayout(this);
  // The left edge keeps one pixel for the divider line painted there.
  column_->setContentsMargins(1, 0, 0, 0);
  column_->setSpacing(0);

  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(16, 8, 8, 8);
  row->setSpacing(4);
  auto* title = new QLabel(QStringLiteral("成员列表"), header);
  title->setProperty("textStyle", QStringLiteral("titleSmall"));
  title->setProperty("emphasis", QStringLiteral("bold"));
  row->addWidget(title, 1);
  refresh_ = new AppIconButton(AppIconKind::refresh, QStringLiteral("刷新"), [this] { reload(); }, header);
  refresh_->setObjectName(QStringLiteral("membersRefresh"));
  row->addWidget(refresh_);
  // The close button exists only when a close callback was given. Without one, close() does
  // nothing.
  if (onClose_) {
    closeButton_ = new AppIconButton(AppIconKind::close, QStringLiteral("关闭"), [this] { close(); }, header);
    closeButton_->setObjectName(QStringLiteral("membersClose"));
    row->addWidget(closeButton_);
  }
  column_->addWidget(header);
  auto* divider = new QFrame(this);
  divider->setProperty("divider", true);
  column_->addWidget(divider);

  // Drives the silent periodic refresh. tick skips a round while a visible load is running.
  timer_.setInterval(kRefreshInterval);
  connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
  timer_.start();
  render();
  // The first load is queued, so it starts only after the constructor has returned. Until then the
  // render above shows the placeholder view.
  QTimer::singleShot(0, this, [this] { reload(); });
}

MembersPanel::~MembersPanel() = default;

void MembersPanel::setCommunity(const QString& id, const QString& role) {
  // The role is stored first, so any render below and the next fillList build menus with the new
  // role. For the same community, a role change alone re-renders, and fillList recomputes every
  // row's entries.
  const bool roleChanged = role != role_;
  role_ = role;
  if (id == communityId_) {
    if (roleChanged) render();
    return;
  }
  // The previous list stays until the new community's arrives.
  communityId_ = id;
  if (roleChanged) render();
  // For a new community, the old members_ stays on screen. The load's id check then accepts only
  // results for this new id.
  QTimer::singleShot(0, this, [this] { reload(); });
}

void MembersPanel::close() const {
  if (onClose_) onClose_();
}

void MembersPanel::reload() { detached(_load(false), "load members"); }

void MembersPanel::tick() {
  // Timer refreshes do not start while a visible load runs.
  if (loading_) return;
  detached(_load(true), "refresh members");
}

QCoro::Task<void> MembersPanel::_load(bool silent) {
  QPointer<MembersPanel> self(this);
  // Captured before the await, so the result can be checked against the community shown
  // afterwards.
  const QString id = communityId_;
  // A silent refresh leaves the view alone: no spinner, and any shown error is kept.
  if (!silent) {
    loading_ = true;
    error_.reset();
    render();
  }
  const std::shared_ptr<ApiClient> api = container_.read(apiClientProvider);
  std::optional<QList<CommunityMember>> loaded;
  std::optional<QString> failure;
  try {
    loaded = co_await api->listMembers(id);
  } catch (...) {
    failure = failureText(std::current_exception());
  }
  // A list of a community the panel no longer shows must not land here.
  if (!self || id != communityId_) {
    // loadFinished still fires for a discarded result, so listeners learn the load ended. Nothing
    // is emitted once the panel is gone.
    if (self) emit loadFinished();
    co_return;
  }
  // A success clears loading_ and error_ even when silent. For example, a timer tick after a
  // failed first load replaces the error view with the list.
  if (loaded) {
    members_ = std::move(loaded);
    loading_ = false;
    error_.reset();
    render();
  } else if (!silent) {
    loading_ = false;
    error_ = failure;
    render();
  }
  emit loadFinished();
}

MemberTile* MembersPanel::tile(const QString& userId) const {
  for (MemberTile* t : tiles())
    if (t->member().userId == userId) return t;
  return nullptr;
}

QList<MemberTile*> MembersPanel::tiles() const {
  // In the order shown.
  QList<MemberTile*> out;
  // Tiles are read from layout order, because fillList reorders the layout while reused tiles stay
  // as children in creation order.
  if (view_ != View::list || !scroll_ || !scroll_->widget()) return out;
  const QLayout* column = scroll_->widget()->layout();
  for (int i = 0; i < column->count(); ++i)
    if (auto* tile = qobject_cast<MemberTile*>(column->itemAt(i)->widget())) out << tile;
  return out;
}

QStringList MembersPanel::sectionTitles() const {
  QStringList titles;
  if (view_ != View::list || !scroll_ || !scroll_->widget()) return titles;
  const QLayout* column = scroll_->widget()->layout();
  for (int i = 0; i < column->count(); ++i)
    if (auto* heading = qobject_cast<QLabel*>(column->itemAt(i)->widget())) titles << heading->text();
  return titles;
}

void MembersPanel::render() {
  refresh_->setEnabled(!loading_);
  // Read before the body may be replaced, so the position can be restored afterwards.
  const int scrolled = scroll_ ? scroll_->verticalScrollBar()->value() : 0;
  QWidget* next = nullptr;
  // Branch order matters. With no list, a running load shows the spinner first, an error comes
  // second, and with neither the loading view still shows.
  if (!members_ && loading_) {
    view_ = View::loading;
    next = new AppLoadingState(QStringLiteral("正在加载成员…"), this);
  } else if (!members_ && error_) {
    view_ = View::error;
    // The retry button calls reload, which renders and replaces this very widget. That is why the
    // old body is deleted later below.
    next = new AppErrorState(*error_, kNetworkRetryHint, [this] { reload(); }, this);
  } else if (!members_) {
    view_ = View::loading;
    next = new AppLoadingState(QStringLiteral("正在加载成员…"), this);
  } else if (members_->isEmpty()) {
    view_ = View::empty;
    next = new AppEmptyState(appIcon(AppIconKind::group), QStringLiteral("暂无成员"),
                             QStringLiteral("邀请好友加入你的服务器。"), nullptr, this);
  } else {
    // A list over a list: the rows are kept by identity and updated in place, so a refresh
    // leaves an open member menu and the scroll position alone.
    if (view_ == View::list && body_ && body_.data() == scroll_.data()) {
      // The early return skips both the body swap and the scroll restore, because the same scroll
      // area keeps its position.
      fillList(*members_);
      return;
    }
    view_ = View::list;
    next = buildList(*members_);
  }
  if (body_) {
    // Later: the old body may be the one whose button (retry) is running this.
    column_->removeWidget(body_);
    // Hidden at once, so it disappears now even though deletion waits.
    body_->hide();
    body_->deleteLater();
  }
  body_ = next;
  body_->setObjectName(QStringLiteral("membersBody"));
  column_->addWidget(body_, 1);
  // A refresh keeps the list where the user scrolled it, once the new one has its size.
  if (QPointer<QScrollArea> scroll = view_ == View::list ? scroll_ : nullptr; scroll && scrolled > 0)
    QTimer::singleShot(0, scroll, [scroll, scrolled] { scroll->verticalScrollBar()->setValue(scrolled); });
}

QWidget* MembersPanel::buildList(const QList<CommunityMember>& members) {
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(0);
  scroll->setWidget(content);
  // Must be set before fillList, which reads the content through scroll_.
  scroll_ = scroll;
  fillList(members);
  return scroll;
}

void MembersPanel::fillList(const QList<CommunityMember>& members) {
  QWidget* content = scroll_->widget();
  auto* column = static_cast<QVBoxLayout*>(content->layout());
  while (QLayoutItem* item = column->takeAt(0)) delete item;  // the widgets stay
  // Existing tiles are indexed by user id. Each one is taken out when reused, so the entries left
  // at the end are members no longer listed.
  QHash<QString, MemberTile*> kept;
  for (MemberTile* tile : content->findChildren<MemberTile*>(QString(), Qt::FindDirectChildrenOnly))
    kept.insert(tile->member().userId, tile);
  // Clearing the parent detaches the widget at once, so the next findChildren no longer sees it
  // even before deleteLater runs.
  const auto drop = [](QWidget* widget) {
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
  };
  // Headings are rebuilt on every fill because their counts change. Tiles are reused instead.
  for (QLabel* heading : content->findChildren<QLabel*>(QStringLiteral("memberSection"), Qt::FindDirectChildrenOnly))
    drop(heading);

  const AuthState auth = container_.read(authProvider);
  // With no signed-in user, viewerId is null and no row counts as the viewer's own.
  const std::optional<QString> viewerId = auth.user ? std::optional<QString>(auth.user->id) : std::nullopt;
  QPointer<MembersPanel> self(this);
  // Tiles can call this after the panel is gone. The weak pointer keeps such a call from reaching
  // a destroyed panel.
  auto onChosen = [self](const QString& code, const CommunityMember& member) {
    if (self) self->runMemberAction(code, member);
  };
  const MemberSections sections = splitMembersByPresence(members);
  auto addSection = [&](const QString& title, const QList<CommunityMember>& list) {
    if (list.isEmpty()) return;
    // The title plus the count: three online members give "在线 — 3".
    column->addWidget(sectionHeading(title + QString::number(list.size()), content));
    for (const CommunityMember& member : list) {
      QList<MemberMenuEntry> entries = memberMenuEntries(role_, viewerId, member);
      // take removes the tile from kept, so the cleanup loop below leaves it alone.
      MemberTile* tile = kept.take(member.userId);
      if (tile) {
        tile->setMember(member, std::move(entries));
      } else {
        tile = new MemberTile(member, std::move(entries), onChosen, content);
      }
      column->addWidget(tile);
      tile->show();
    }
  };
  addSection(QStringLiteral("在线 — "), sections.online);
  addSection(QStringLiteral("离线 — "), sections.offline);
  // Pushes the rows to the top when they do not fill the panel. The next fill removes the stretch
  // along with the other layout items.
  column->addStretch(1);
  for (MemberTile* gone : std::as_const(kept)) drop(gone);
}

void MembersPanel::runMemberAction(const QString& code, const CommunityMember& member) {
  // The codes match those produced by memberMenuEntries. Any other code does nothing.
  if (code == QStringLiteral("role"))
    detached(_changeRole(member), "member role");
  else if (code == QStringLiteral("kick"))
    detached(_kick(member), "remove member");
  else if (code == QStringLiteral("ban"))
    detached(_ban(member), "ban member");
}

// member is taken by value, so the coroutine keeps its own copy while the tile that supplied it
// may be replaced.
QCoro::Task<void> MembersPanel::_changeRole(CommunityMember member) {
  QPointer<MembersPanel> self(this);
  // The community the row was shown for, even if the panel moves on meanwhile.
  const QString id = communityId_;
  // Only the owner appoints admins, and nobody changes the owner's role.
  if (role_ != QStringLiteral("owner") || member.role == QStringLiteral("owner")) co_return;
  // The panel may be destroyed or switch communities while the sheet is open. This is why the self
  // check follows and the captured id is used.
  const std::optional<QString> role = co_await showMemberRoleSheet(this, member);
  // Dismissing the sheet, or picking the role the member already has, sends nothing.
  if (!self || !role || *role == member.role) co_return;
  try {
    co_await container_.read(apiClientProvider)->updateMembership(id, member.userId, *role);
    // A successful change reloads the list so the row shows the new role. A failure shows a notice
    // instead of the error view.
    if (self) reload();
  } catch (...) {
    if (self) showAppNotice(self, failureText(std::current_exception()));
  }
}

QCoro::Task<void> MembersPanel::_kick(CommunityMember member) {
  QPointer<MembersPanel> self(this);
  // The community the row was shown for, captured before the confirmation await.
  const QString id = communityId_;
  const bool confirmed =
      co_await showAppConfirmDialog(this, QStringLiteral("移出 ") + member.nickname + QStringLiteral("？"),
                                    QStringLiteral("该成员将被移出服务器，需要重新使用频道码加入。"),
                                    QStringLiteral("移出成员"));
  // If the dialog was cancelled or the panel is gone, nothing is sent.
  if (!self || !confirmed) co_return;
  try {
    co_await container_.read(apiClientProvider)->kickMember(id, member.userId);
    if (self) reload();
  } catch (...) {
    if (self) showAppNotice(self, failureText(std::current_exception()));
  }
}

QCoro::Task<void> MembersPanel::_ban(CommunityMember member) {
  QPointer<MembersPanel> self(this);
  // Captured before the await, as in _kick.
  const QString id = communityId_;
  const bool confirmed = co_await showAppConfirmDialog(
      this, QStringLiteral("封禁 ") + member.nickname + QStringLiteral("？"),
      QStringLiteral("封禁后该用户无法再次加入此服务器。"), QStringLiteral("确认封禁"));
  if (!self || !confirmed) co_return;
  try {
    co_await container_.read(apiClientProvider)->banMember(id, member.userId);
    if (self) reload();
  } catch (...) {
    if (self) showAppNotice(self, failureText(std::current_exception()));
  }
}

// Paints the sidebar background and a one-pixel line at x 0, the column the layout's left margin
// leaves free.
void MembersPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const AppTheme& theme = AppTheme::current();
  p.fillRect(rect(), theme.surfaces.sidebar);
  p.fillRect(QRect(0, 0, 1, height()), theme.line);
}

}  // namespace qorvel
