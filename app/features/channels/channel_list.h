#pragma once

#include <QWidget>

class QVBoxLayout;

namespace qorvel {

class WorkspaceController;

// The two forms of the list: dense rows in the channel pane, roomier rows with
// a community card on the mobile layout.
enum class ChannelListForm { pane, mobile };

// Placeholder until the channel list is built: the selected community's
// channels as plain rows; a click runs the focus rule, a double click enters.
class ChannelList : public QWidget {
  Q_OBJECT

 public:
  ChannelList(WorkspaceController& workspace, ChannelListForm form, bool navigateToRoute,
              QWidget* parent = nullptr);

 private:
  void rebuild();

  WorkspaceController& workspace_;
  [[maybe_unused]] ChannelListForm form_;
  bool navigateToRoute_;
  QVBoxLayout* rows_ = nullptr;
  QWidget* body_ = nullptr;
};

}  // namespace qorvel
