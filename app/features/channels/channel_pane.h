#pragma once

#include "platform/state/state.h"

#include <QCoroTask>
#include <QFrame>

#include <functional>
#include <optional>

class QAbstractScrollArea;
class QLabel;
class QMenu;

namespace qorvel {

class ActiveVoicePanel;
class AppDialog;
class AppAvatar;
class AppIconButton;
class AppProgressSpinner;
class ChannelList;
class CommunityActions;
class WorkspaceController;
struct CommunitySummary;

// Wraps a scrolling list so that a pull past its top (a wheel turned up while the
// list stands at its top, or a drag down on it there) runs a refresh, once at a time.
// It watches the list's viewport, so the list keeps its own wheel and clicks.
class PullToRefresh : public QWidget {
  Q_OBJECT

 public:
  // The wheel travel (in eighths of a degree) or drag (pixels) that counts as a pull.
  static constexpr int kWheelThreshold = 240;
  static constexpr int kDragThreshold = 64;

  PullToRefresh(QAbstractScrollArea* list, std::function<QCoro::Task<void>()> onRefresh, QWidget* parent = nullptr);
  bool refreshing() const { return refreshing_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool atTop() const;
  void pull();
  QCoro::Task<void> run();

  QAbstractScrollArea* list_;
  std::function<QCoro::Task<void>()> onRefresh_;
  AppProgressSpinner* spinner_;
  int wheel_ = 0;
  std::optional<int> dragStart_;
  bool refreshing_ = false;
};

// Opens the member panel of a community in a bottom sheet 78 % of the window tall.
AppDialog* showMembersSheet(state::Container& container, QWidget* context, const CommunitySummary& community);

// Runs a community menu entry ("invite", "rename", "avatar", "voice", "leave", "delete")
// for `community`.
void runCommunityMenuEntry(CommunityActions& actions, const QString& code, const CommunitySummary& community);

// The selected community's column: its header with invite, members and menu,
// the channel list, the active-voice card and the account row.
class ChannelPane : public QFrame {
  Q_OBJECT

 public:
  ChannelPane(WorkspaceController& workspace, CommunityActions& actions, bool navigateToRoute,
              QWidget* parent = nullptr);

  QString title() const;
  QString subtitle() const;
  AppIconButton* inviteButton() const { return invite_; }
  AppIconButton* membersButton() const { return members_; }
  AppIconButton* menuButton() const { return menu_; }
  ActiveVoicePanel* voiceCard() const { return card_; }
  PullToRefresh* pull() const { return pull_; }
  // The entries the menu offers for the selected community, in order.
  QStringList menuEntries() const;
  // Opens the menu under its button; null without a selected community.
  QMenu* openMenu();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void renderHeader();
  void renderAccount();
  void toggleMembers();
  QCoro::Task<void> refresh();

  WorkspaceController& workspace_;
  CommunityActions& actions_;
  bool navigateToRoute_;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  AppIconButton* invite_ = nullptr;
  AppIconButton* members_ = nullptr;
  AppIconButton* menu_ = nullptr;
  PullToRefresh* pull_ = nullptr;
  ActiveVoicePanel* card_ = nullptr;
  AppAvatar* avatar_ = nullptr;
  QLabel* nickname_ = nullptr;
  state::Subscription auth_;
};

}  // namespace qorvel
