#pragma once

#include "core/models/channel.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <memory>

namespace qorvel {

class ApiClient;
class WorkspaceController;
struct CommunitySummary;

// The workspace's actions on communities and channels: each asks through its dialog,
// sends its request, refreshes the channel list after a success, moves the selection
// where it must and reports through notices on the workspace's window. They run on
// their own (nobody awaits them); what they do after a wait happens only while the
// workspace that owns them is still there.
class CommunityActions : public QObject {
 public:
  CommunityActions(WorkspaceController& workspace, QWidget* context);
  ~CommunityActions() override;

  void joinCommunity();
  void createCommunity();
  void createVoiceChannel(const QString& communityId);
  void showCommunityActions(const CommunitySummary& community);
  void renameCommunity(const CommunitySummary& community);
  void uploadCommunityAvatar(const CommunitySummary& community);
  void leaveCommunity(const CommunitySummary& community);
  void deleteCommunity(const CommunitySummary& community);
  // The invite of the channel's community.
  void showInvite(const Channel& channel);
  void showInviteForCommunity(const CommunitySummary& community);

  void toggleChannelMute(const Channel& channel, bool muted);
  void editChannel(const Channel& channel);
  void deleteChannel(const Channel& channel);
  // A channel menu code: "mute", "unmute", "rename", "delete"; any other does nothing.
  void runChannelMenuEntry(const QString& code, const Channel& channel);

  // The image size community pictures are prepared at.
  static constexpr int kAvatarMaxDimension = 1024;

 private:
  QCoro::Task<void> _createCommunity();
  QCoro::Task<void> _joinCommunity();
  QCoro::Task<void> _renameCommunity(CommunitySummary community);
  QCoro::Task<void> _uploadCommunityAvatar(CommunitySummary community);
  QCoro::Task<void> _showInviteForCommunity(CommunitySummary community);
  QCoro::Task<void> _createVoiceChannel(QString communityId);
  QCoro::Task<void> _showCommunityActions(CommunitySummary community);
  QCoro::Task<void> _leaveCommunity(CommunitySummary community, bool dissolve);
  QCoro::Task<void> _leaveVoiceIfInCommunity(QString communityId);
  QCoro::Task<void> _toggleChannelMute(Channel channel, bool muted);
  QCoro::Task<void> _editChannel(Channel channel);
  QCoro::Task<void> _deleteChannel(Channel channel);

  std::shared_ptr<ApiClient> api() const;
  // Marks the channel list stale so the rail, pane and selection refetch.
  void refresh();
  void notice(const QString& text);
  // The error display rule, as a notice.
  void _showError(const std::exception_ptr& error);

  WorkspaceController& workspace_;
  QPointer<QWidget> context_;
};

}  // namespace qorvel
