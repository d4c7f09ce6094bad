#pragma once

#include "core/models/channel.h"

#include <QString>

class QWidget;

namespace qorvel {

class WorkspaceController;
struct CommunitySummary;

// Placeholder until the community and channel actions are built: each action
// does nothing yet.
class CommunityActions {
 public:
  CommunityActions(WorkspaceController& workspace, QWidget* context)
      : workspace_(workspace), context_(context) {}

  void joinCommunity() {}
  void createCommunity() {}
  void createVoiceChannel(const QString& communityId) { (void)communityId; }
  void showCommunityActions(const CommunitySummary& community) { (void)community; }
  void renameCommunity(const CommunitySummary& community) { (void)community; }
  void uploadCommunityAvatar(const CommunitySummary& community) { (void)community; }
  void leaveCommunity(const CommunitySummary& community) { (void)community; }
  void deleteCommunity(const CommunitySummary& community) { (void)community; }
  void showInvite(const Channel& channel) { (void)channel; }

 private:
  [[maybe_unused]] WorkspaceController& workspace_;
  [[maybe_unused]] QWidget* context_;
};

}  // namespace qorvel
