/*
 * Runs the community actions as coroutines, each started through detached from a public entry. A
 * coroutine asks the user through a prompt, the actions sheet or the image picker, then calls the
 * API client read from the workspace's container. Afterwards it invalidates or refetches the
 * channel list and shows a notice on the context widget. Every coroutine holds a QPointer to this
 * object and checks it after each await, so a destroyed actions object does no further work.
 * Failures become notices through failureText, and the actions sheet feeds its chosen code back
 * into the same public entries.
 */
#include "features/channels/actions/community_actions.h"

#include "base/async/detached.h"
#include "base/errors/errors.h"
#include "core/api/api_providers.h"
#include "core/images/image_upload_service.h"
#include "design_system/overlay/app_notice.h"
#include "features/channels/actions/action_prompt.h"
#include "features/channels/actions/community_actions_sheet.h"
#include "features/channels/actions/invite_dialog.h"
#include "features/channels/channels_provider.h"
#include "features/channels/workspace_controller.h"

namespace qorvel {

CommunityActions::CommunityActions(WorkspaceController& workspace, QWidget* context)
    : workspace_(workspace), context_(context) {}

CommunityActions::~CommunityActions() = default;

// The client is read from the container on each call rather than kept. The avatar upload reads it
// once before its awaits.
std::shared_ptr<ApiClient> CommunityActions::api() const {
  return workspace_.container().read(apiClientProvider);
}

// Invalidates channelsProvider without waiting for the new list. It is used where nothing
// afterwards depends on that list.
void CommunityActions::refresh() { workspace_.container().invalidate(channelsProvider); }

void CommunityActions::notice(const QString& text) {
  // Notices, and with them errors from _showError, appear only while context_ is set.
  if (context_) showAppNotice(context_, text);
}

void CommunityActions::_showError(const std::exception_ptr& error) { notice(failureText(error)); }

void CommunityActions::createCommunity() { detached(_createCommunity(), "create community"); }
void CommunityActions::joinCommunity() { detached(_joinCommunity(), "join community"); }
void CommunityActions::renameCommunity(const CommunitySummary& community) {
  detached(_renameCommunity(community), "rename community");
}
void CommunityActions::uploadCommunityAvatar(const CommunitySummary& community) {
  detached(_uploadCommunityAvatar(community), "community picture");
}
void CommunityActions::showInviteForCommunity(const CommunitySummary& community) {
  detached(_showInviteForCommunity(community), "community invite");
}
void CommunityActions::createVoiceChannel(const QString& communityId) {
  detached(_createVoiceChannel(communityId), "create voice channel");
}
void CommunityActions::showCommunityActions(const CommunitySummary& community) {
  detached(_showCommunityActions(community), "community actions sheet");
}

// Builds a summary from the channel's community fields, with only this channel in its list, so the
// invite flow can start from a single channel.
void CommunityActions::showInvite(const Channel& channel) {
  CommunitySummary community;
  community.id = channel.communityId;
  community.name = channel.communityName;
  community.role = channel.communityRole;
  community.avatarUrl = channel.communityAvatarUrl;
  community.channels = {channel};
  showInviteForCommunity(community);
}

QCoro::Task<void> CommunityActions::_createCommunity() {
  QPointer<CommunityActions> self(this);
  const std::optional<QString> name = co_await showActionPrompt(
      context_, QStringLiteral("创建私人服务器"), QStringLiteral("服务器名称"), QStringLiteral("创建"));
  // A dismissed prompt and an empty trimmed name both stop before any request.
  if (!self || !name || name->isEmpty()) co_return;
  state::Container& container = workspace_.container();
  try {
    const QString id = co_await api()->createCommunity(*name);
    if (!self) co_return;  // the list is dropped with the workspace: nothing to refetch
    // The new community is selectable only once the refetched list holds it.
    co_await refreshChannelList(container);
    if (!self || !context_) co_return;
    // The id returned by the server is selected only after the awaited refetch, as the comment
    // above requires.
    workspace_.selectCommunity(id);
    notice(QStringLiteral("私人服务器创建成功"));
  } catch (...) {
    if (self) _showError(std::current_exception());
  }
}

QCoro::Task<void> CommunityActions::_joinCommunity() {
  QPointer<CommunityActions> self(this);
  const std::optional<QString> input = co_await showActionPrompt(
      context_, QStringLiteral("加入服务器"), QStringLiteral("频道码或邀请链接"), QStringLiteral("加入"));
  if (!self || !input || input->isEmpty()) co_return;
  state::Container& container = workspace_.container();
  try {
    // The trimmed input is sent as typed, whether it is a code or a link.
    const QString id = co_await api()->joinCommunity(*input);
    if (!self) co_return;
    co_await refreshChannelList(container);
    if (!self || !context_) co_return;
    workspace_.selectCommunity(id);
    notice(QStringLiteral("已加入私人服务器"));
  } catch (...) {
    if (self) _showError(std::current_exception());
  }
}

QCoro::Task<void> CommunityActions::_renameCommunity(CommunitySummary community) {
  QPointer<CommunityActions> self(this);
  const std::optional<QString> name =
      co_await showActionPrompt(context_, QStringLiteral("修改服务器名称"), QStringLiteral("服务器名称"),
                                QStringLiteral("保存"), community.name);
  // An unchanged name sends nothing. Example: a community named A confirmed as A returns here.
  if (!self || !name || name->isEmpty() || *name == community.name) co_return;
  try {
    co_await api()->updateCommunity(community.id, *name);
    if (!self) co_return;
    refresh();
    notice(QStringLiteral("服务器已更名为「") + *name + QStringLiteral("」"));
  } catch (...) {
    if (self) _showError(std::current_exception());
  }
}

QCoro::Task<void> CommunityActions::_uploadCommunityAvatar(CommunitySummary community) {
  QPointer<CommunityActions> self(this);
  const std::shared_ptr<ImageUploadService> images = workspace_.container().read(imageUploadServiceProvider);
  const std::shared_ptr<ApiClient> client = api();
  try {
    // A preparation failure carries its own text; the error rule shows it as it is.
    const std::optional<PreparedImage> image = co_await images->pickAndPrepare(kAvatarMaxDimension);
    // A cancelled pick gives nullopt and ends without a notice. A context that is gone by now also
    // stops the upload.
    if (!self || !context_ || !image) co_return;
    co_await client->uploadCommunityAvatar(community.id, *image);
    if (!self) co_return;
    refresh();
    notice(QStringLiteral("服务器头像已更新"));
  } catch (...) {
    if (self) _showError(std::current_exception());
  }
}

QCoro::Task<void> CommunityActions::_showInviteForCommunity(CommunitySummary community) {
  QPointer<CommunityActions> self(this);
  // Declared before the try so that only fetching the invite is caught and turned into a notice.
  // The dialog awaited below is outside the try.
  CommunityInvite invite;
  try {
    invite = co_await api()->communityInvite(community.id);
  } catch (...) {
    if (self) _showError(std::current_exception());
    co_return;
  }
  if (!self || !context_) co_return;
  co_await showInviteDialog(context_, community.name, invite);
}

QCoro::Task<void> CommunityActions::_createVoiceChannel(QString communityId) {
  QPointer<CommunityActions> self(this);
  const std::optional<QString> name = co_await showActionPrompt(
      context_, QStringLiteral("创建语音频道"), QStringLiteral("语音频道名称"), QStringLiteral("创建"));
  if (!self || !name || name->isEmpty()) co_return;
  try {
    co_await api()->createVoiceChannel(communityId, *name);
    if (!self) co_return;
    refresh();
    notice(QStringLiteral("语音频道创建成功"));
  } catch (...) {
    if (self) _showError(std::current_exception());
  }
}

QCoro::Task<void> CommunityActions::_showCommunityActions(CommunitySummary community) {
  QPointer<CommunityActions> self(this);
  // The sheet gives back a code, and each matching action is started as a new detached task.
  // Unknown codes do nothing.
  const std::optional<QString> code = co_await showCommunityActionsSheet(context_, community);
  if (!self || !context_ || !code) co_return;
  if (*code == QStringLiteral("invite")) {
    showInviteForCommunity(community);
  } else if (*code == QStringLiteral("rename")) {
    renameCommunity(community);
  } else if (*code == QStringLiteral("avatar")) {
    uploadCommunityAvatar(community);
  } else if (*code == QStringLiteral("voice")) {
    createVoiceChannel(community.id);
  } else if (*code == QStringLiteral("leave")) {
    leaveCommunity(community);
  } else if (*code == QStringLiteral("delete")) {
    deleteCommunity(community);
  }
}

}  // namespace qorvel
