#pragma once

#include "features/channels/long_press_button.h"

#include <QFrame>
#include <QPointer>

#include <functional>
#include <optional>

class QHBoxLayout;

namespace qorvel {

class AppIconButton;
class CommunityActions;
class WorkspaceController;
struct CommunitySummary;

// A community on the mobile chips row: selected, a pill with a house and the
// name; otherwise a circle with the picture or the first character.
class CommunityChip : public LongPressButton {
  Q_OBJECT

 public:
  CommunityChip(const CommunitySummary& community, bool selected, std::function<void()> onTap,
                std::function<void()> onLongPress, QWidget* parent = nullptr);
  bool selected() const { return selected_; }
  void setSelected(bool selected);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void showPicture();

  QString name_;
  QString initial_;
  std::optional<QString> avatarUrl_;
  bool selected_;
  QWidget* picture_ = nullptr;
};

// The mobile layout's row of communities under the app bar: the chips, a
// join button and the member sheet opener. Rebuilt for a new list only; a
// new selection restyles its chips.
class MobileCommunityHeader : public QFrame {
  Q_OBJECT

 public:
  MobileCommunityHeader(WorkspaceController& workspace, CommunityActions& actions, QWidget* parent = nullptr);
  QList<CommunityChip*> chips() const;
  AppIconButton* joinButton() const { return join_; }
  AppIconButton* membersButton() const { return members_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void rebuild();
  void restyle();

  WorkspaceController& workspace_;
  CommunityActions& actions_;
  QHBoxLayout* row_ = nullptr;
  QPointer<QWidget> chipsBox_;
  AppIconButton* join_ = nullptr;
  AppIconButton* members_ = nullptr;
};

}  // namespace qorvel
