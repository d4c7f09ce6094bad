#pragma once

#include "design_system/theme/app_window_class.h"
#include "platform/state/state.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QHBoxLayout;
class QVBoxLayout;

namespace qorvel {

class CommunityActions;
class MembersPanel;
class WorkspaceContentArea;
class WorkspaceController;

// The signed-in home screen of "/channels": the communities, their channels
// and the selection, in one of three layouts chosen by the window's width
// (desktop and wide, compact, mobile). Resizing switches the layout and keeps
// the selection; the state lives in the workspace controller.
class ChannelsScreen : public QWidget {
  Q_OBJECT

 public:
  explicit ChannelsScreen(state::Container& container, QWidget* parent = nullptr);
  ~ChannelsScreen() override;

  WorkspaceController& workspace() { return *workspace_; }
  CommunityActions& actions() { return *actions_; }
  // The layout in use: mobile, compact or desktop (wide windows use desktop).
  AppWindowClass layoutClass() const { return layoutClass_; }
  // The desktop content area; null in the other layouts.
  WorkspaceContentArea* contentArea() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void chooseLayout();
  QWidget* _desktopWorkspace();
  QWidget* _compactWorkspace();
  QWidget* _mobileWorkspace();
  QWidget* bannerColumn(QWidget* parent);
  void showDesktopContent();
  void showMembersPanel();
  QWidget* buildContent(QWidget* parent);

  state::Container& container_;
  WorkspaceController* workspace_;
  std::unique_ptr<CommunityActions> actions_;
  QVBoxLayout* root_ = nullptr;
  QPointer<QWidget> layout_;
  AppWindowClass layoutClass_ = AppWindowClass::wide;  // none chosen yet
  QPointer<WorkspaceContentArea> content_;
  QPointer<MembersPanel> members_;
  QPointer<QHBoxLayout> desktopRow_;
};

}  // namespace qorvel
