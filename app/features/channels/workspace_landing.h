#pragma once

#include <QWidget>

class QLabel;

namespace qorvel {

class CommunityActions;
class InitialTile;
class WorkspaceController;

// The desktop content when nothing is opened or focused: an invitation to join
// or create without a community, else the selected community's overview.
class WorkspaceLanding : public QWidget {
  Q_OBJECT

 public:
  WorkspaceLanding(WorkspaceController& workspace, CommunityActions& actions, QWidget* parent = nullptr);

 private:
  QWidget* noCommunity();
  QWidget* communityOverview();
  // A refreshed list may change the counts of the same community.
  void refreshCounts();

  WorkspaceController& workspace_;
  CommunityActions& actions_;
  QLabel* name_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QLabel* textCount_ = nullptr;
  QLabel* voiceCount_ = nullptr;
  InitialTile* tile_ = nullptr;
};

}  // namespace qorvel
