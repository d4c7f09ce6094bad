// Leaving and dissolving a community: both first leave a voice room that is in it.
#include "features/channels/actions/community_actions.h"

#include "base/async/detached.h"
#include "core/api/api_client.h"
#include "design_system/overlay/app_confirm_dialog.h"
#include "features/channels/workspace_controller.h"
#include "features/room/voice_room_controller.h"

namespace qorvel {

// Runs the task without waiting for it; leave and dissolve share one path that differs only in
// texts and request.
void CommunityActions::leaveCommunity(const CommunitySummary& community) {
  detached(_leaveCommunity(community, /*dissolve=*/false), "leave community");
}

void CommunityActions::deleteCommunity(const CommunitySummary& community) {
  detached(_leaveCommunity(community, /*dissolve=*/true), "dissolve community");
}

// Does nothing unless the room is on a channel of this very community and is not idle.
QCoro::Task<void> CommunityActions::_leaveVoiceIfInCommunity(QString communityId) {
  state::Container& container = workspace_.container();
  const VoiceRoomState room = container.read(voiceRoomProvider);
  if (!room.channel || room.channel->communityId != communityId || room.status == VoiceConnectionStatus::idle)
    co_return;
  co_await container.notifier(voiceRoomProvider).leave();
}

QCoro::Task<void> CommunityActions::_leaveCommunity(CommunitySummary community, bool dissolve) {
  // self becomes null if these actions are destroyed during a wait; every check after an await
  // stops before members are touched.
  QPointer<CommunityActions> self(this);
  const QString title = (dissolve ? QStringLiteral("解散“") : QStringLiteral("退出“")) + community.name +
                        QStringLiteral("”？");
  const QString message =
      dissolve ? QStringLiteral("所有频道、成员关系和历史消息都会永久删除，邀请链接也会立即失效。")
               : QStringLiteral("退出后该服务器会从你的列表中移除。若要再次进入，需要重新使用频道码加入。");
  const QString confirmLabel = dissolve ? QStringLiteral("确认解散") : QStringLiteral("确认退出");
  const bool confirmed = co_await showAppConfirmDialog(context_, title, message, confirmLabel);
  // Cancelling the confirmation, or losing the actions meanwhile, ends it without any request.
  if (!self || !confirmed) co_return;
  const std::shared_ptr<ApiClient> client = api();
  try {
    // The room of a community the user is no longer in must not stay open.
    co_await _leaveVoiceIfInCommunity(community.id);
    if (!self) co_return;
    if (dissolve)
      co_await client->deleteCommunity(community.id);
    else
      co_await client->leaveCommunity(community.id);
    if (!self) co_return;
    // The selection is cleared only while the context widget still exists, since it may still
    // point into the community that is gone.
    if (context_) {
      workspace_.setSelection({std::nullopt, std::nullopt, std::nullopt});
      workspace_.persistSelection(std::nullopt, std::nullopt);
    }
    // Reached only after the request succeeded; any failure, the voice leave included, goes to the
    // catch as one error notice.
    refresh();
    notice((dissolve ? QStringLiteral("已解散「") : QStringLiteral("已退出「")) + community.name +
           QStringLiteral("」"));
  } catch (...) {
    if (self) _showError(std::current_exception());
  }
}

}  // namespace qorvel
