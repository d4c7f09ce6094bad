/*
 * Keeps the workspace selection in step with the channel list and the preferences. applyList
 * rebuilds the summaries from each list value. resolve turns the state's ids, with stored
 * preferences as fallback, into the selected community and the focused and opened channels.
 * setState is the one path by which the state changes and by which selection and flag signals go
 * out. User actions build a new selection, pass it through setState and store it via
 * persistSelection, while scheduleRepair defers syncSelection when the selected id names no
 * community.
 */
#include "features/channels/workspace_controller.h"

#include "core/navigation/page_router.h"
#include "core/preferences/user_preferences_controller.h"
#include "features/channels/channel_list_rules.h"
#include "features/channels/channels_provider.h"
#include "features/room/voice_room_controller.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace qorvel {

WorkspaceController::WorkspaceController(state::Container& container, QObject* parent)
    : QObject(parent), container_(container) {
  // The preferences listener emits selectionChanged only when resolve reports that the resolved
  // selection moved.
  listSubscription_ = container_.listen(
      channelsProvider, [this](const state::AsyncValue<QList<Channel>>& next) { applyList(next); });
  preferencesSubscription_ = container_.listen(userPreferencesProvider, [this](const UserPreferences&) {
    if (resolve()) emit selectionChanged();
  });
  // A list that is already there (or a fetch that ended at once) arrives here.
  applyList(container_.read(channelsProvider));
}

WorkspaceController::~WorkspaceController() = default;

const CommunitySummary* WorkspaceController::selectedCommunity() const {
  // The pointer points into communities_, so it is invalidated when applyList replaces that list.
  return selectedIndex_ < 0 ? nullptr : &communities_[selectedIndex_];
}

const CommunitySummary* WorkspaceController::community(const QString& id) const {
  for (const CommunitySummary& summary : communities_)
    if (summary.id == id) return &summary;
  return nullptr;
}

bool WorkspaceController::desktopWindow() const { return ResponsiveContext::isDesktop(windowClass_); }

void WorkspaceController::applyList(const state::AsyncValue<QList<Channel>>& value) {
  list_ = value;
  // A failed fetch leaves no list, even after an earlier one.
  channels_ = value.hasError() ? QList<Channel>() : value.valueOr({});
  // Summaries and the owned id are rebuilt before resolve, so the index and channels it computes
  // refer to the new list. Both signals are then emitted unconditionally.
  communities_ = workspaceCommunities(channels_);
  ownedCommunityId_ = qorvel::ownedCommunityId(channels_);
  resolve();
  emit listChanged();
  emit selectionChanged();
  // Only a real list is synced and stored, so a loading or failed fetch never overwrites the
  // stored last community and channel.
  if (!value.isLoading() && !value.hasError() && value.hasValue()) syncSelection();
  scheduleRepair();
}

bool WorkspaceController::resolve() {
  const UserPreferences preferences = container_.read(userPreferencesProvider);
  const CommunitySummary* community = resolveSelectedCommunity(communities_, state_, preferences);
  // The index is recovered by pointer arithmetic, because resolveSelectedCommunity returns a
  // pointer into communities_.
  const qsizetype index = community == nullptr ? -1 : community - communities_.constData();
  std::optional<Channel> focused = resolveFocusedChannel(community, state_, preferences);
  std::optional<Channel> opened = resolveOpenedChannel(community, state_);
  auto idOf = [](const std::optional<Channel>& c) { return c ? std::optional<QString>(c->id) : std::nullopt; };
  // Channels are compared by id only, so a refreshed list with the same ids but changed names
  // reports no move.
  const bool moved = index != selectedIndex_ || idOf(focused) != idOf(focused_) || idOf(opened) != idOf(opened_);
  selectedIndex_ = index;
  focused_ = std::move(focused);
  opened_ = std::move(opened);
  return moved;
}

void WorkspaceController::setState(ChannelsScreenState next) {
  if (next == state_) return;
  // Both diffs are taken before the assignment. A flag-only change emits flagsChanged without
  // re-resolving; a selection change resolves, signals and may schedule a repair.
  const bool flags = next.membersPanelOpen != state_.membersPanelOpen || next.railExpanded != state_.railExpanded;
  const bool selection = !next.sameSelection(state_);
  state_ = std::move(next);
  if (selection) {
    resolve();
    emit selectionChanged();
    scheduleRepair();
  }
  if (flags) emit flagsChanged();
}

void WorkspaceController::scheduleRepair() {
  // Skipped while a repair is pending, while the list is loading, or when the selected id still
  // matches a community (or there are no communities).
  if (repairPending_ || list_.isLoading() || !selectionNeedsRepair(communities_, state_)) return;
  repairPending_ = true;
  // After the frame; the controller's own timer, so it never runs once the screen is gone.
  QTimer::singleShot(0, this, [this] {
    repairPending_ = false;
    // Rechecked when the timer fires, since the list or the state may have changed after
    // scheduling.
    if (selectionNeedsRepair(communities_, state_)) syncSelection();
  });
}

void WorkspaceController::syncSelection() {
  const SelectionSync sync = syncedSelection(communities_, state_, container_.read(userPreferencesProvider));
  if (sync.changed) setState(sync.state);
  if (sync.store) persistSelection(sync.communityId, sync.channelId);
}

void WorkspaceController::persistSelection(const std::optional<QString>& communityId,
                                            const std::optional<QString>& channelId) {
  auto& preferences = container_.notifier(userPreferencesProvider);
  UserPreferences::Changes changes;
  changes.lastCommunityId = communityId;
  changes.lastChannelId = channelId;
  // An absent id sets the matching clear flag, rather than only leaving that field out of the
  // changes.
  changes.clearLastCommunity = !communityId.has_value();
  changes.clearLastChannel = !channelId.has_value();
  preferences.update(container_.read(userPreferencesProvider).copyWith(changes));
}

void WorkspaceController::selectCommunity(const QString& communityId) {
  // Focuses the first text channel, else the first channel in list order, and closes any opened
  // channel. With no channels the focus is absent and the stored channel is cleared.
  const std::optional<QString> focused = firstChannelToFocus(channels_, communityId);
  setState(state_.withSelection({communityId, focused, std::nullopt}));
  persistSelection(communityId, focused);
}

void WorkspaceController::focusChannel(const Channel& channel) {
  // Narrow windows navigate to pages instead of opening channels in place.
  const bool navigate = !desktopWindow();
  const VoicePresence room = voicePresenceOf(container_.read(voiceRoomProvider));
  // The click rule weighs the channel, the opened id and the voice presence; when it says enter,
  // the single click enters, and otherwise it only focuses.
  if (singleClickAction(channel, state_.openedChannelId, room) == ChannelClickAction::enter) {
    enterChannel(channel, navigate);
    return;
  }
  setState(state_.withSelection({channel.communityId, channel.id, std::nullopt}));
  persistSelection(channel.communityId, channel.id);
  if (navigate) emit voicePreviewRequested(channel);
}

void WorkspaceController::enterChannel(const Channel& channel, bool navigate) {
  // A refusal emits the notice and leaves both the state and the preferences untouched.
  if (enterRefusedByLock(channel, voicePresenceOf(container_.read(voiceRoomProvider)))) {
    emit noticeRequested(kLockedChannelNotice);
    return;
  }
  // Entering makes the channel both focused and opened.
  setState(state_.withSelection({channel.communityId, channel.id, channel.id}));
  persistSelection(channel.communityId, channel.id);
  if (navigate) pushChannelPage(channel);
}

void WorkspaceController::pushPage(const QString& location, std::any extra) {
  if (const auto router = container_.read(pageRouterProvider)) router->push(location, std::move(extra));
}

void WorkspaceController::pushChannelPage(const Channel& channel) {
  // Percent-encoding keeps characters such as '/' inside one path segment, and the channel travels
  // along as the page's extra.
  pushPage(QStringLiteral("/channels/") + QString::fromLatin1(QUrl::toPercentEncoding(channel.id)), std::any(channel));
}

void WorkspaceController::setSelection(ChannelsScreenState::Selection selection) {
  setState(state_.withSelection(std::move(selection)));
}

void WorkspaceController::closeOpenedChannel(const QString& channelId) {
  if (state_.openedChannelId != channelId) return;
  setState(state_.withSelection({state_.selectedCommunityId, state_.focusedChannelId, std::nullopt}));
}

QCoro::Task<void> WorkspaceController::leaveVoiceRoom() {
  // The guard detects whether the controller was destroyed during the await. The room's channel id
  // is captured first, because after leaving the room state may no longer name it.
  QPointer<WorkspaceController> self(this);
  const VoiceRoomState room = container_.read(voiceRoomProvider);
  const std::optional<QString> left = room.channel ? std::optional<QString>(room.channel->id) : std::nullopt;
  co_await container_.notifier(voiceRoomProvider).leave();
  // When the room had no channel, nothing is closed.
  if (!self || !left) co_return;
  closeOpenedChannel(*left);
}

void WorkspaceController::setMembersPanelOpen(bool open) {
  ChannelsScreenState next = state_;
  next.membersPanelOpen = open;
  setState(std::move(next));
}

void WorkspaceController::setRailExpanded(bool expanded) {
  ChannelsScreenState next = state_;
  next.railExpanded = expanded;
  setState(std::move(next));
}

QCoro::Task<void> WorkspaceController::refreshChannels() { co_await refreshChannelList(container_); }

}  // namespace qorvel
