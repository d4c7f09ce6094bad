/*
 * A scrolling list of channels grouped into one block per community, driven by the workspace's
 * list and selection signals and by the voice room. onList reads the list state and shows the
 * blocks, an error state or a loading state; showBlocks reuses Block records and ChannelTile
 * widgets by community and channel id, so a refresh updates rows in place instead of rebuilding
 * them. onSelection keeps the selected community, which filters the blocks, and the focused
 * channel, whose tile is highlighted; onRoom passes voice presence to every tile. A voice preview
 * request waits one double-click interval, and a double click in that time cancels it and enters
 * the channel.
 */
#include "features/channels/channel_list.h"

#include "base/async/detached.h"
#include "base/errors/errors.h"
#include "core/api/api_providers.h"
#include "design_system/overlay/app_notice.h"
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/app_menu.h"
#include "design_system/widgets/app_states.h"
#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/element_text.h"
#include "design_system/overlay/app_dialog.h"
#include "features/channels/channel_list_rules.h"
#include "features/channels/channel_preview.h"
#include "features/channels/channel_section.h"
#include "features/channels/community_glyph.h"
#include "features/channels/channels_provider.h"
#include "features/channels/workspace_controller.h"
#include "features/room/voice_room_controller.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace qorvel {

// One community's part of the list: widget is its column inside layout_, the card fields are set
// only in the mobile form, and voiceChannels keeps the order that reorder indices refer to.
struct ChannelList::Block {
  QString communityId;
  QString role;
  QWidget* widget = nullptr;
  QWidget* card = nullptr;
  QLabel* cardName = nullptr;
  QLabel* cardSubtitle = nullptr;
  CommunityGlyph* cardGlyph = nullptr;
  TileIconButton* cardMenu = nullptr;
  ChannelSection* text = nullptr;
  ChannelSection* voice = nullptr;
  QList<Channel> voiceChannels;
};

ChannelList::ChannelList(WorkspaceController& workspace, ChannelListForm form, bool navigateToRoute,
                         QWidget* parent)
    : QScrollArea(parent),
      workspace_(workspace),
      container_(workspace.container()),
      form_(form),
      navigateToRoute_(navigateToRoute) {
  setObjectName(QStringLiteral("ChannelList"));
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("channelListContent"));
  content_->setAutoFillBackground(false);
  layout_ = new QVBoxLayout(content_);
  layout_->setSpacing(0);
  if (form_ == ChannelListForm::pane) {
    layout_->setContentsMargins(8, 8, 8, 24);
  } else {
    layout_->setContentsMargins(12, 16, 12, 24);
  }
  setWidget(content_);

  // Single-shot with the platform's double-click interval, so the preview opens only if no double
  // click follows within it.
  sheetDelay_.setSingleShot(true);
  sheetDelay_.setInterval(QGuiApplication::styleHints()->mouseDoubleClickInterval());
  connect(&sheetDelay_, &QTimer::timeout, this, [this] {
    // The exchange clears the pending channel, so each request opens at most one sheet.
    if (const auto channel = std::exchange(pendingSheet_, std::nullopt)) openPreviewSheet(*channel);
  });
  connect(&workspace_, &WorkspaceController::listChanged, this, &ChannelList::onList);
  connect(&workspace_, &WorkspaceController::selectionChanged, this, &ChannelList::onSelection);
  connect(&workspace_, &WorkspaceController::voicePreviewRequested, this,
          [this](const Channel& channel) {
            // A newer request replaces the pending channel and restarts the wait.
            pendingSheet_ = channel;
            sheetDelay_.start();
          });
  roomSubscription_ = container_.listen(voiceRoomProvider, [this](const auto&) { onRoom(); });
  // Presence is read before the first list so new tiles start with the current room.
  room_ = voicePresenceOf(container_.read(voiceRoomProvider));
  // onSelection sets communityId_ and focusedId_ first so the tiles onList builds match them; when
  // a community is already selected onSelection lists once itself and this second call reuses
  // those tiles.
  onSelection();
  onList();
}

ChannelList::~ChannelList() {
  // Closed first so no room callback reaches a list that is being destroyed.
  roomSubscription_.close();
  if (sheet_) sheet_->dismiss();
  // The blocks' widgets go with the list; the records are ours.
  qDeleteAll(blocks_);
}

QList<ChannelSection*> ChannelList::sections() const {
  QList<ChannelSection*> out;
  for (const Block* b : blocks_) out << b->text << b->voice;
  return out;
}

void ChannelList::onSelection() {
  const CommunitySummary* community = workspace_.selectedCommunity();
  const std::optional<QString> communityId =
      community ? std::optional<QString>(community->id) : std::nullopt;
  // A change of community rebuilds the blocks for the new filter before the focus is applied.
  if (communityId_ != communityId) {
    communityId_ = communityId;
    onList();
  }
  // The raw id: a row is highlighted only for what the state names.
  const std::optional<QString> channelId = workspace_.state().focusedChannelId;
  // Only the old and the new focused tiles change; an id with no tile in this list is skipped.
  if (focusedId_ == channelId) return;
  const std::optional<QString> before = std::exchange(focusedId_, channelId);
  if (before) {
    if (ChannelTile* t = tiles_.value(*before)) t->setFocused(false);
  }
  if (channelId) {
    if (ChannelTile* t = tiles_.value(*channelId)) t->setFocused(true);
  }
}

void ChannelList::onRoom() {
  VoicePresence next = voicePresenceOf(container_.read(voiceRoomProvider));
  // Equal presence leaves every tile untouched.
  if (next == room_) return;
  room_ = std::move(next);
  // Rows that were not and are not joined return at once; the joined one updates its
  // members in place.
  for (ChannelTile* tile : std::as_const(tiles_)) tile->setRoom(room_);
}

void ChannelList::onList() {
  // Three handlers: data, failure, loading. The error and loading views are built only when not
  // already showing, so repeated states do not replace the widget.
  workspace_.listState().when(
      [this](const QList<Channel>& channels) {
        showBlocks(channels);
        return 0;
      },
      [this](const std::exception_ptr&) {
        if (view_ == View::error && stateView_) return 0;
        auto* error = new AppErrorState(QStringLiteral("频道加载失败"), kNetworkRetryHint,
                                        [this] { detached(workspace_.refreshChannels(), "channel list retry"); });
        error->setObjectName(QStringLiteral("channelListError"));
        showState(View::error, error);
        return 0;
      },
      [this] {
        if (view_ == View::loading && stateView_) return 0;
        auto* loading = new AppLoadingState(QStringLiteral("正在加载频道…"));
        loading->setObjectName(QStringLiteral("channelListLoading"));
        showState(View::loading, loading);
        return 0;
      });
}

void ChannelList::showState(View view, QWidget* widget) {
  // Records are deleted at once, widgets later, since a signal from one of them may still be on
  // the stack.
  for (Block* b : blocks_) {
    b->widget->deleteLater();
    delete b;
  }
  blocks_.clear();
  tiles_.clear();
  if (stateView_) stateView_->deleteLater();
  // Empty the column, stretch included, so the state view alone fills it.
  while (QLayoutItem* item = layout_->takeAt(0)) delete item;
  view_ = view;
  stateView_ = widget;
  layout_->addWidget(widget, 1);
}

void ChannelList::showBlocks(const QList<Channel>& channels) {
  // channelListBlocks keeps only the selected community's block when communityId_ is set.
  const QList<ChannelListBlock> blocks = channelListBlocks(channels, communityId_);
  // Two empty cases: a selected community without channels, or no community at all; the latter
  // offers joining, and creating only when the user owns none.
  if (blocks.isEmpty()) {
    if (communityId_) {
      auto* empty = new AppEmptyState(appIcon(AppIconKind::forum),
                                      QStringLiteral("这个服务器还没有频道"),
                                      QStringLiteral("频道创建后会出现在这里。"));
      empty->setObjectName(QStringLiteral("channelListEmptyCommunity"));
      showState(View::emptyCommunity, empty);
      return;
    }
    const bool ownsOne = workspace_.ownedCommunityId().has_value();
    auto* actions = new QWidget;
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addStretch(1);
    auto* join = new AppButton(QStringLiteral("输入频道码"), [this] { emit joinRequested(); },
                               AppButtonVariant::secondary);
    join->setObjectName(QStringLiteral("joinButton"));
    row->addWidget(join);
    if (!ownsOne) {
      auto* create = new AppButton(QStringLiteral("创建私人服务器"),
                                   [this] { emit createRequested(); });
      create->setObjectName(QStringLiteral("createButton"));
      row->addWidget(create);
    }
    row->addStretch(1);
    auto* empty = new AppEmptyState(appIcon(AppIconKind::group), QStringLiteral("还没有加入服务器"),
                                    QStringLiteral("创建自己的私人服务器，或使用频道码加入好友。"),
                                    actions);
    empty->setObjectName(QStringLiteral("channelListNoCommunity"));
    showState(View::noCommunity, empty);
    return;
  }

  // Moving from a state view back to channels removes it from the column first.
  if (stateView_) {
    layout_->removeWidget(stateView_);
    stateView_->deleteLater();
    stateView_ = nullptr;
  }
  view_ = View::channels;

  // keptTiles collects the tile of every listed channel; tiles not in it are deleted after the
  // loop.
  QHash<QString, ChannelTile*> keptTiles;
  QList<Block*> next;
  for (const ChannelListBlock& data : blocks) {
    Block* block = nullptr;
    // An old block of the same community is taken out of blocks_ by nulling its slot, so it is
    // reused once and escapes the cleanup below.
    for (Block*& b : blocks_) {
      if (b && b->communityId == data.communityId) block = std::exchange(b, nullptr);
    }
    if (!block) {
      block = new Block;
      block->communityId = data.communityId;
      block->widget = new QWidget(content_);
      block->widget->setObjectName(QStringLiteral("channelListBlock-") + data.communityId);
      auto* column = new QVBoxLayout(block->widget);
      column->setContentsMargins(0, 0, 0, form_ == ChannelListForm::mobile ? 16 : 0);
      column->setSpacing(form_ == ChannelListForm::mobile ? 8 : 4);
      block->text = new ChannelSection(QStringLiteral("文字频道"), block->widget);
      block->text->setObjectName(QStringLiteral("textSection"));
      block->voice = new ChannelSection(QStringLiteral("语音频道"), block->widget);
      block->voice->setObjectName(QStringLiteral("voiceSection"));
      // The card is built empty; the lines below fill it since block->card is now set.
      if (form_ == ChannelListForm::mobile) column->addWidget(communityCard(*block, {}, {}, {}, {}));
      column->addWidget(block->text);
      column->addWidget(block->voice);
      connect(block->voice, &ChannelSection::reorderDropped, this,
              [this, block](int from, int to) {
                reorder(block->communityId, block->voiceChannels, from, to);
              });
    }
    // Role and voice order are refreshed for reused and new blocks alike, as the card menu and
    // reorder read them later.
    block->role = data.role;
    block->voiceChannels = data.voiceChannels;
    if (block->card) {
      block->cardName->setText(data.communityName);
      block->cardSubtitle->setText(communityCardSubtitle(data.channelCount, data.role));
      block->cardGlyph->setCommunity(data.communityName, data.avatarUrl);
      block->cardMenu->setVisible(communityCardHasMenu(data.role));
    }
    QList<ChannelTile*> text, voice;
    // tileFor reuses a tile by channel id, so a channel keeps its widget, focus and presence
    // across refreshes.
    for (const Channel& c : data.textChannels) text.append(keptTiles[c.id] = tileFor(c));
    for (const Channel& c : data.voiceChannels) voice.append(keptTiles[c.id] = tileFor(c));
    block->text->setTiles(text, false);
    // Only a manager's voice section is given true, the text section never.
    block->voice->setTiles(voice, isCommunityManager(data.role));
    next.append(block);
  }
  // Slots still non-null belong to communities no longer listed.
  for (Block* gone : blocks_) {
    if (!gone) continue;
    gone->widget->deleteLater();
    delete gone;
  }
  for (auto it = tiles_.begin(); it != tiles_.end(); ++it) {
    if (!keptTiles.contains(it.key())) it.value()->deleteLater();
  }
  tiles_ = keptTiles;
  blocks_ = next;
  // Each block widget is moved to index i only when it is out of place, keeping the column in data
  // order.
  for (int i = 0; i < blocks_.size(); ++i) {
    if (layout_->indexOf(blocks_[i]->widget) != i) {
      layout_->removeWidget(blocks_[i]->widget);
      layout_->insertWidget(i, blocks_[i]->widget);
    }
    blocks_[i]->widget->show();
  }
  // The stretch under the blocks keeps them at the top.
  if (layout_->count() == blocks_.size()) layout_->addStretch(1);
}

ChannelTile* ChannelList::tileFor(const Channel& channel) {
  ChannelTile* tile = tiles_.value(channel.id);
  if (tile) {
    tile->setChannel(channel);
    return tile;
  }
  // A new tile starts with the current presence and focus, and its signals are connected once,
  // here.
  tile = new ChannelTile(channel, form_, content_);
  tile->setRoom(room_);
  tile->setFocused(focusedId_ == channel.id);
  connect(tile, &ChannelTile::clicked, this,
          [this](const Channel& c) { workspace_.focusChannel(c); });
  connect(tile, &ChannelTile::doubleClicked, this, &ChannelList::doubleClicked);
  connect(tile, &ChannelTile::menuChosen, this, &ChannelList::channelMenuChosen);
  return tile;
}

void ChannelList::doubleClicked(const Channel& channel) {
  // The click before it asked for a sheet; entering replaces it.
  sheetDelay_.stop();
  // Stopping the timer and dropping the channel keeps the preview from opening after the channel
  // was entered.
  pendingSheet_.reset();
  ChannelClickContext context;
  context.windowClass = ResponsiveContext::windowClass(this);
  context.navigateToRoute = navigateToRoute_;
  // Whether entering navigates depends on the window class and navigateToRoute_, through
  // enterNavigates.
  workspace_.enterChannel(channel, enterNavigates(ChannelGesture::doubleClick, context));
}

AppDialog* ChannelList::previewSheet() const { return sheet_.data(); }

void ChannelList::openPreviewSheet(const Channel& channel) {
  // At most one preview sheet is open; a new one dismisses the last.
  if (sheet_) sheet_->dismiss();
  // A QPointer so the sheet's enter action does nothing once the workspace is gone.
  QPointer<WorkspaceController> workspace(&workspace_);
  sheet_ = showVoiceChannelPreview(this, container_, channel, [workspace, channel] {
    if (workspace) workspace->enterChannel(channel, true);
  });
}

// Fills the block's card fields; showBlocks passes empty values and sets the real ones right
// after.
QWidget* ChannelList::communityCard(Block& block, const QString& name, const QString& subtitle,
                                    const QString& role, const std::optional<QString>& avatarUrl) {
  auto* card = new QFrame(block.widget);
  card->setObjectName(QStringLiteral("communityCard"));
  card->setProperty("card", true);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(12, 10, 6, 10);
  row->setSpacing(12);
  block.cardGlyph = new CommunityGlyph(name, avatarUrl, /*selected=*/false, 40, card);
  row->addWidget(block.cardGlyph);
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  block.cardName = new QLabel(name, card);
  block.cardName->setObjectName(QStringLiteral("communityCardName"));
  block.cardName->setProperty("textStyle", "titleMedium");
  block.cardSubtitle = new QLabel(subtitle, card);
  block.cardSubtitle->setObjectName(QStringLiteral("communityCardSubtitle"));
  block.cardSubtitle->setProperty("textStyle", "bodySmall");
  block.cardSubtitle->setProperty("tone", "muted");
  column->addWidget(block.cardName);
  column->addWidget(block.cardSubtitle);
  row->addLayout(column, 1);
  block.cardMenu = new TileIconButton(AppIconKind::moreVert, QStringLiteral("服务器菜单"), 36, card);
  block.cardMenu->setObjectName(QStringLiteral("communityMenuButton"));
  block.cardMenu->setVisible(communityCardHasMenu(role));
  row->addWidget(block.cardMenu);
  // The menu reads the block's role and id at click time, so later refreshes of the block are
  // honoured.
  Block* b = &block;
  connect(block.cardMenu, &QAbstractButton::clicked, this, [this, b] {
    QList<AppMenuItem> items;
    for (const MenuEntry& e : communityCardMenuEntries(b->role))
      items.append({e.code, e.label, e.danger});
    const QString id = b->communityId;
    QPointer<ChannelList> self(this);
    // The choice is emitted only if the list still exists when the menu answers.
    showAppMenu(b->cardMenu, items, [self, id](const QString& code) {
      if (self) emit self->communityMenuChosen(code, id);
    });
  });
  block.card = card;
  return card;
}

void ChannelList::reorder(const QString& communityId, const QList<Channel>& section, int oldIndex,
                          int reportedIndex) {
  // No ids means the move changes nothing or is out of range; nothing is sent.
  const std::optional<QStringList> ids = reorderedChannelIds(section, oldIndex, reportedIndex);
  if (!ids) return;
  const auto api = container_.read(apiClientProvider);
  QPointer<ChannelList> self(this);
  state::Container* container = &container_;
  // The values are passed as parameters rather than captured, so they live in the coroutine frame
  // after the temporary lambda is gone.
  detached(
      [](std::shared_ptr<ApiClient> api, QString communityId, QStringList ids,
         QPointer<ChannelList> self, state::Container* container) -> QCoro::Task<void> {
        try {
          co_await api->reorderVoiceChannels(communityId, ids);
        } catch (...) {
          // The failure notice needs a living, visible list; the order shown is not changed back.
          if (self && self->isVisible())
            showAppNotice(self, QStringLiteral("排序失败：") + failureText(std::current_exception()));
          co_return;
        }
        // The list outlives a closed screen only while something else watches it.
        if (!self) co_return;
        // On success the channel list is invalidated so every view refetches the new order, then
        // reordered is emitted.
        container->invalidate(channelsProvider);
        emit self->reordered();
      }(api, communityId, *ids, self, container),
      "channel reorder");
}

}  // namespace qorvel
