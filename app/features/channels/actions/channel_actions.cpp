// The channel menu's actions: notifications, name and description, deletion.
#include "features/channels/actions/community_actions.h"

#include "base/async/detached.h"
#include "core/api/api_client.h"
#include "design_system/overlay/app_confirm_dialog.h"
#include "features/channels/actions/channel_edit_dialog.h"
#include "features/channels/workspace_controller.h"

namespace qorvel {

// Each public entry hands its coroutine and a short label to detached. The coroutines take the
// Channel by value, so they keep their own copy across their awaits.
void CommunityActions::toggleChannelMute(const Channel& channel, bool muted) {
  detached(_toggleChannelMute(channel, muted), "channel notifications");
}

void CommunityActions::editChannel(const Channel& channel) { detached(_editChannel(channel), "edit channel"); }

void CommunityActions::deleteChannel(const Channel& channel) {
  detached(_deleteChannel(channel), "delete channel");
}

// Unknown codes do nothing. "mute" and "unmute" are one call with true and false, and "rename"
// opens the full edit dialog for name and description.
void CommunityActions::runChannelMenuEntry(const QString& code, const Channel& channel) {
  if (code == QStringLiteral("mute")) {
    toggleChannelMute(channel, true);
  } else if (code == QStringLiteral("unmute")) {
    toggleChannelMute(channel, false);
  } else if (code == QStringLiteral("rename")) {
    editChannel(channel);
  } else if (code == QStringLiteral("delete")) {
    deleteChannel(channel);
  }
}

QCoro::Task<void> CommunityActions::_toggleChannelMute(Channel channel, bool muted) {
  // The QPointer turns null if this object is destroyed during an await. Each step after an await
  // checks it before touching members.
  QPointer<CommunityActions> self(this);
  try {
    // Muting sends level "none" and unmuting sends "all", together with the flag.
    const QString level = muted ? QStringLiteral("none") : QStringLiteral("all");
    co_await api()->updateChannelNotification(channel.id, muted, level);
    if (!self) co_return;
    refresh();
    notice(muted ? QStringLiteral("已静音该频道") : QStringLiteral("已恢复频道通知"));
  } catch (...) {
    // Any exception thrown after the request, refresh and notice included, becomes a notice only
    // while the object still exists.
    if (self) _showError(std::current_exception());
  }
}

QCoro::Task<void> CommunityActions::_editChannel(Channel channel) {
  QPointer<CommunityActions> self(this);
  const std::optional<ChannelDraft> draft = co_await showChannelEditDialog(context_, channel);
  // A dismissed dialog gives nullopt and sends no update.
  if (!self || !draft) co_return;
  try {
    co_await api()->updateChannel(channel.id, draft->name, draft->description);
    if (self) refresh();
  } catch (...) {
    if (self) _showError(std::current_exception());
  }
}

QCoro::Task<void> CommunityActions::_deleteChannel(Channel channel) {
  QPointer<CommunityActions> self(this);
  const bool confirmed = co_await showAppConfirmDialog(
      context_, QStringLiteral("删除“") + channel.name + QStringLiteral("”？"),
      QStringLiteral("频道内成员将被断开，相关消息也会被删除。此操作无法撤销。"), QStringLiteral("删除频道"));
  if (!self || !confirmed) co_return;
  try {
    co_await api()->deleteChannel(channel.id);
    if (!self) co_return;
    // Without a context the selection is left as it is, but the list is still invalidated below.
    if (context_) {
      const ChannelsScreenState& state = workspace_.state();
      // A match on either the stored id or the channel the workspace currently resolves counts, so
      // the deleted channel is caught however it is being shown.
      const bool focused = state.focusedChannelId == channel.id ||
                           (workspace_.focusedChannel() && workspace_.focusedChannel()->id == channel.id);
      const bool opened = state.openedChannelId == channel.id ||
                          (workspace_.openedChannel() && workspace_.openedChannel()->id == channel.id);
      if (focused || opened) {
        const CommunitySummary* shown = workspace_.selectedCommunity();
        // Keeps the community: the stored id if there is one, else the community on screen, else
        // none.
        const std::optional<QString> community =
            state.selectedCommunityId ? state.selectedCommunityId
                                      : (shown ? std::optional<QString>(shown->id) : std::nullopt);
        // A deleted focused channel loses focus; otherwise the resolved focus is pinned. Example:
        // focused X is deleted while Y is open, so the selection becomes {community, none, Y}.
        const std::optional<QString> focus =
            focused || !workspace_.focusedChannel() ? std::nullopt
                                                    : std::optional<QString>(workspace_.focusedChannel()->id);
        workspace_.setSelection({community, focus, opened ? std::nullopt : state.openedChannelId});
        // Only the community and the focus are persisted; the opened channel is not.
        workspace_.persistSelection(community, focus);
      }
    }
    refresh();
  } catch (...) {
    if (self) _showError(std::current_exception());
  }
}

}  // namespace qorvel
