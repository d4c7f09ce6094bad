#pragma once

#include <QString>

class QWidget;

namespace qorvel {

class WorkspaceController;

// Placeholder until the community and channel actions are built: each action
// does nothing yet.
class CommunityActions {
 public:
  CommunityActions(WorkspaceController& workspace, QWidget* context)
      : workspace_(workspace), context_(context) {}

  void joinCommunity() {}
  void createCommunity() {}
  void createVoiceChannel(const QString& communityId) { (void)communityId; }

 private:
  [[maybe_unused]] WorkspaceController& workspace_;
  [[maybe_unused]] QWidget* context_;
};

}  // namespace qorvel
