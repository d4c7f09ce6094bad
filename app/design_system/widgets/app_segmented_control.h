#pragma once

#include "design_system/widgets/app_icons.h"

#include <QList>
#include <QWidget>

class QButtonGroup;
class QToolButton;

namespace qorvel {

// A row of joined segments, each a glyph and a text, exactly one of them selected.
class AppSegmentedControl : public QWidget {
  Q_OBJECT

 public:
  struct Segment {
    AppIconKind icon;
    QString text;
  };

  explicit AppSegmentedControl(const QList<Segment>& segments, int selected = 0, QWidget* parent = nullptr);

  void setSelected(int index);
  int selected() const;
  QToolButton* segment(int index) const;

 signals:
  // The user chose another segment.
  void selectionChanged(int index);

 private:
  QButtonGroup* group_;
  QList<QToolButton*> buttons_;
};

}  // namespace qorvel
