/*
 * A row of checkable tool buttons held in an exclusive QButtonGroup, each button's group id equal
 * to its segment index, so selected() and setSelected() map straight to indices. selectionChanged
 * is emitted only from the group's idClicked, so it reports user clicks and never a call to
 * setSelected.
 */
#include "design_system/widgets/app_segmented_control.h"

#include "design_system/theme/app_theme.h"
#include "design_system/theme/color_utils.h"
#include "design_system/widgets/element_colors.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>

namespace qorvel {

AppSegmentedControl::AppSegmentedControl(const QList<Segment>& segments, int selected, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
  setObjectName(QStringLiteral("AppSegmentedControl"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // Colours are read from the parent once here and baked into each button's stylesheet.
  const ElementColors c = elementColors(parent);
  const AppTheme& theme = elementTheme(parent);
  for (int i = 0; i < segments.size(); ++i) {
    auto* button = new QToolButton(this);
    button->setCheckable(true);
    button->setText(segments[i].text);
    button->setIcon(appIcon(segments[i].icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setCursor(Qt::PointingHandCursor);
    // Only the outer corners are rounded: the first segment gets the 20 px left radius and the
    // last the right one, so a single segment gets both.
    const QString left = i == 0 ? QStringLiteral("20px") : QStringLiteral("0px");
    const QString right = i + 1 == segments.size() ? QStringLiteral("20px") : QStringLiteral("0px");
    button->setStyleSheet(
        QStringLiteral("QToolButton { min-height: 36px; padding: 0 12px; border: 1px solid %1; color: %2;"
                       " border-top-left-radius: %4; border-bottom-left-radius: %4;"
                       " border-top-right-radius: %5; border-bottom-right-radius: %5; background: transparent; }"
                       "QToolButton:checked { background-color: %3; color: %6; }")
            .arg(cssColor(theme.colors.outline), cssColor(c.onSurface), cssColor(theme.colors.secondaryContainer), left,
                 right, cssColor(theme.colors.onSecondaryContainer)));
    // The id is the segment index, which is what selected(), setSelected() and selectionChanged
    // use.
    group_->addButton(button, i);
    buttons_ << button;
    row->addWidget(button);
  }
  group_->setExclusive(true);
  // An out-of-range index finds no button, so nothing gets checked and selected() returns −1.
  setSelected(selected);
  connect(group_, &QButtonGroup::idClicked, this, [this](int id) { emit selectionChanged(id); });
}

void AppSegmentedControl::setSelected(int index) {
  // Group signals are blocked while checking, so a programmatic selection never reaches
  // selectionChanged.
  const QSignalBlocker quiet(group_);
  if (QAbstractButton* button = group_->button(index)) button->setChecked(true);
}

int AppSegmentedControl::selected() const { return group_->checkedId(); }

// Out of range this returns null instead of failing.
QToolButton* AppSegmentedControl::segment(int index) const { return buttons_.value(index); }

}  // namespace qorvel
