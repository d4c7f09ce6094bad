#pragma once

#include "design_system/widgets/app_icons.h"
#include "features/channels/long_press_button.h"

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace qorvel {

class AppBrandMark;
class CommunityActions;
class CommunityGlyph;
class WorkspaceController;
struct CommunitySummary;

// A rail button: an icon, and beside it a label while the rail is expanded.
// Without an action it is disabled.
class RailAction : public QAbstractButton {
  Q_OBJECT

 public:
  RailAction(AppIconKind icon, QString tooltip, QWidget* parent = nullptr);
  void setLabel(const QString& label);  // empty: the 44 square alone
  void setAction(std::function<void()> action);
  const QString& label() const { return label_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  AppIconKind icon_;
  QString label_;
  std::function<void()> action_;
};

// One community on the rail: its glyph, its name while expanded, and a
// selection bar at the right edge.
class RailEntry : public LongPressButton {
  Q_OBJECT

 public:
  RailEntry(const CommunitySummary& community, bool selected, bool expanded, std::function<void()> onSelect,
            std::function<void()> onManage, QWidget* parent = nullptr);
  void setSelected(bool selected);
  void setExpanded(bool expanded);
  bool selected() const { return selected_; }
  // The bar's height now: 32 selected, 8 (invisible) otherwise.
  double barHeight() const { return bar_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void updateTooltip();

  QString name_;
  QString ownership_;
  int channelCount_;
  bool selected_;
  bool expanded_;
  CommunityGlyph* glyph_;
  QLabel* title_;
  QLabel* subtitle_;
  double bar_;
  QVariantAnimation barMotion_;
};

// The column of communities on desktop and compact windows: 72 wide, 220
// while the pointer is over it. Rebuilt for a new list only; a new selection
// restyles its entries.
class ServerRail : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kCollapsedWidth = 72;
  static constexpr int kExpandedWidth = 220;

  ServerRail(WorkspaceController& workspace, CommunityActions& actions, bool bordered, QWidget* parent = nullptr);

  RailAction* joinAction() const { return join_; }
  RailAction* createAction() const { return create_; }
  QList<RailEntry*> entries() const;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void rebuild();
  void restyle();
  void expand();

  WorkspaceController& workspace_;
  CommunityActions& actions_;
  bool bordered_;
  bool expanded_ = false;
  AppBrandMark* markCompact_ = nullptr;
  AppBrandMark* markNamed_ = nullptr;
  QVBoxLayout* entriesColumn_ = nullptr;
  QPointer<QWidget> entriesBox_;
  RailAction* join_ = nullptr;
  RailAction* create_ = nullptr;
  QVariantAnimation widthMotion_;
};

}  // namespace qorvel
