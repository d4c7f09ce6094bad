#pragma once

#include "core/models/channel.h"
#include "design_system/theme/app_window_class.h"
#include "features/channels/workspace_selection.h"
#include "platform/state/state.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <any>

#include <optional>

namespace qorvel {


// The workspace's state and operations, for the life of one workspace screen.
// It watches the channel list (its only watcher: the list is fetched when the
// workspace appears and dropped when it goes) and the preferences, keeps the
// summaries and the resolved selection, and stores the last community and
// channel.
//
// The widgets of the workspace (rail, pane, channel list, cards, content area)
// get a reference to it from ChannelsScreen, read its accessors and call its
// operations; they redraw on its signals:
//   listChanged       a new list: summaries and the owned community are new
//   selectionChanged  the state's ids or the resolved selection moved
//   flagsChanged      membersPanelOpen or railExpanded flipped
// The channel list calls focusChannel on a click and enterChannel on a double
// click (the voice card and the previews call enterChannel too); it listens to
// voicePreviewRequested to open the preview sheet on narrow windows. Rail and
// chips call selectCommunity; the click rules store through persistSelection.
class WorkspaceController : public QObject {
  Q_OBJECT

 public:
  explicit WorkspaceController(state::Container& container, QObject* parent = nullptr);
  ~WorkspaceController() override;

  state::Container& container() { return container_; }

  // The provider's state as it is (loading, error, data).
  const state::AsyncValue<QList<Channel>>& listState() const { return list_; }
  // The list the layouts work from: empty until one arrives and after a failure.
  const QList<Channel>& channels() const { return channels_; }
  const QList<CommunitySummary>& communities() const { return communities_; }
  const std::optional<QString>& ownedCommunityId() const { return ownedCommunityId_; }
  const ChannelsScreenState& state() const { return state_; }
  // The summary of a community in the current list; null when it has none.
  const CommunitySummary* community(const QString& id) const;
  // The resolved selection; null or absent when there is none.
  const CommunitySummary* selectedCommunity() const;
  const std::optional<Channel>& focusedChannel() const { return focused_; }
  const std::optional<Channel>& openedChannel() const { return opened_; }

  // The class of the screen's window; the click rules depend on it.
  AppWindowClass windowClass() const { return windowClass_; }
  void setWindowClass(AppWindowClass windowClass) { windowClass_ = windowClass; }
  bool desktopWindow() const;

  // Switches to a community, focusing its first text channel (else its first).
  void selectCommunity(const QString& communityId);
  // Stores the pair as the last community and channel.
  void persistSelection(const std::optional<QString>& communityId,
                         const std::optional<QString>& channelId);
  // Revalidates the state against the current list and preferences.
  void syncSelection();
  // The single-click rule of a channel row.
  void focusChannel(const Channel& channel);
  // Enters a channel: opened in place, or its page pushed when `navigate`.
  void enterChannel(const Channel& channel, bool navigate);

  // Sets the three ids at once (leaving a community clears them all).
  void setSelection(ChannelsScreenState::Selection selection);
  // Clears the opened channel when it is `channelId` (a left voice room).
  void closeOpenedChannel(const QString& channelId);
  // Leaves the voice room; then closes it in place if it was opened here.
  QCoro::Task<void> leaveVoiceRoom();
  void setMembersPanelOpen(bool open);
  void setRailExpanded(bool expanded);

  // Pushes a page ("/settings/profile", or a room's "/channels/" page with its channel).
  void pushPage(const QString& location, std::any extra = {});
  void pushChannelPage(const Channel& channel);

  // Refetches the list and waits for the new one (or its failure).
  QCoro::Task<void> refreshChannels();

 signals:
  void listChanged();
  void selectionChanged();
  void flagsChanged();
  // A transient notice the screen shows (a refused entry).
  void noticeRequested(const QString& text);
  // A voice channel was focused on a window without a content area.
  void voicePreviewRequested(const Channel& channel);

 private:
  void applyList(const state::AsyncValue<QList<Channel>>& value);
  void setState(ChannelsScreenState next);
  // Recomputes the resolved selection; true when it moved.
  bool resolve();
  void scheduleRepair();

  state::Container& container_;
  state::Subscription listSubscription_;
  state::Subscription preferencesSubscription_;
  state::AsyncValue<QList<Channel>> list_ = state::AsyncValue<QList<Channel>>::loading();
  QList<Channel> channels_;
  QList<CommunitySummary> communities_;
  std::optional<QString> ownedCommunityId_;
  ChannelsScreenState state_;
  qsizetype selectedIndex_ = -1;
  std::optional<Channel> focused_;
  std::optional<Channel> opened_;
  AppWindowClass windowClass_ = AppWindowClass::desktop;
  bool repairPending_ = false;
};

}  // namespace qorvel
