/*
 * Implements the settings screen's shared controls: a painted switch, a titled switch row, a
 * segmented single choice, a slider row mapping a double range onto integer positions, two label
 * factories and a wheel filter. Every setValue blocks the inner widget's signals, so only user
 * actions reach the onToggled, onChosen and onChanged callbacks; these are plain std::function
 * fields, and each call site checks them, so they may stay empty. Labels carry textStyle and tone
 * dynamic properties instead of fonts.
 */
#include "features/profile/settings_controls.h"

#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/element_text.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qorvel {

namespace {

class PageWheel : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Only wheel events on a widget without focus are intercepted; once the user has clicked a
  // control and it holds focus, the wheel changes its value as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Wheel) return false;
    auto* control = qobject_cast<QWidget*>(watched);
    if (!control || control->hasFocus()) return false;
    // Ignored and kept from the control: the wheel goes on to the scrolling list.
    event->ignore();
    return true;
  }
};

}  // namespace

void keepWheelForPage(QWidget* control) {
  control->setFocusPolicy(Qt::StrongFocus);  // a wheel turn gives no focus either
  // The filter is parented to the control, so it is deleted together with it.
  control->installEventFilter(new PageWheel(control));
}

SettingsToggle::SettingsToggle(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // The size is fixed at the 44×26 sizeHint, so layouts never stretch the track.
  setFixedSize(sizeHint());
}

void SettingsToggle::paintEvent(QPaintEvent*) {
  const ElementColors c = elementColors(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The track is inset by 1px so the 1.5px outline of the off state is not clipped; r is half its
  // height, giving fully round ends: 26 high gives a 24 track and r 12.
  const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
  const qreal r = track.height() / 2;
  const bool on = isChecked();
  QColor fill = on ? c.primary : c.surfaceContainerHighest;
  if (!isEnabled()) fill.setAlphaF(0.4);
  p.setPen(on ? Qt::NoPen : QPen(c.outline, 1.5));
  p.setBrush(fill);
  p.drawRoundedRect(track, r, r);
  // With a 24 track the thumb is 18 across when on and 14 when off; cx puts its centre r from the
  // chosen end, so it sits centred in that round end.
  const qreal thumb = on ? track.height() - 6 : track.height() - 10;
  const qreal cx = on ? track.right() - r : track.left() + r;
  p.setPen(Qt::NoPen);
  p.setBrush(on ? c.onPrimary : c.outline);
  p.drawEllipse(QPointF(cx, track.center().y()), thumb / 2, thumb / 2);
  if (hasFocus()) {
    p.setPen(QPen(c.primary, 1));
    p.setBrush(Qt::NoBrush);
    // The focus ring uses a half-pixel inset so the 1px line falls on whole pixels, with a radius
    // one wider than the track's.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r + 1, r + 1);
  }
}

SwitchRow::SwitchRow(const QString& title, const QString& subtitle, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 6, 0, 6);
  row->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = new QLabel(title, this);
  title_->setFont(kText.bodyLarge.font());
  title_->setWordWrap(true);
  texts->addWidget(title_);
  // An empty subtitle adds no note, so the title stands alone.
  if (!subtitle.isEmpty()) texts->addWidget(settingsNote(subtitle, true, this));
  row->addLayout(texts, 1);
  toggle_ = new SettingsToggle(this);
  // The title doubles as the switch's accessible name.
  toggle_->setAccessibleName(title);
  row->addWidget(toggle_, 0, Qt::AlignVCenter);
  // toggled also fires for setChecked, which is why setValue blocks the toggle's signals.
  connect(toggle_, &QAbstractButton::toggled, this, [this](bool on) {
    if (onToggled) onToggled(on);
  });
}

QString SwitchRow::title() const {
  return title_->text();
}

void SwitchRow::setValue(bool on) {
  const QSignalBlocker block(toggle_);
  toggle_->setChecked(on);
  toggle_->update();
}

SegmentedChoice::SegmentedChoice(const QList<Segment>& segments, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  group_ = new QButtonGroup(this);
  group_->setExclusive(true);
  const ElementColors c = elementColors(this);
  for (int i = 0; i < segments.size(); ++i) {
    auto* button = new QPushButton(segments[i].label, this);
    button->setCheckable(true);
    button->setIcon(segments[i].icon);
    button->setIconSize(QSize(18, 18));
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Only the first segment rounds its left corners and only the last its right ones; a single
    // segment gets both. The five arg values fill %1 to %5 in order: text colour, border, checked
    // fill, left radius, right radius.
    const QString left = i == 0 ? QStringLiteral("20px") : QStringLiteral("0px");
    const QString right = i == segments.size() - 1 ? QStringLiteral("20px") : QStringLiteral("0px");
    button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: transparent; color: %1; border: 1px solid %2; "
                       "border-top-left-radius: %4; border-bottom-left-radius: %4; "
                       "border-top-right-radius: %5; border-bottom-right-radius: %5; min-height: 40px; "
                       "padding: 0px 12px; font-weight: 500; }"
                       "QPushButton:checked { background-color: %3; }")
            .arg(c.onSurface.name(QColor::HexArgb), c.outline.name(QColor::HexArgb),
                 c.primaryContainer.name(QColor::HexArgb), left, right));
    // Each button's id is its index, so setValue, value and segment all work in indexes.
    group_->addButton(button, i);
    row->addWidget(button);
  }
  // idClicked fires only on clicks, not when setValue checks a button.
  connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
    if (onChosen) onChosen(id);
  });
}

void SegmentedChoice::setValue(int index) {
  // An index with no button is ignored and the current choice stays.
  if (QAbstractButton* b = group_->button(index)) {
    const QSignalBlocker block(group_);
    b->setChecked(true);
  }
}

int SegmentedChoice::value() const {
  // Gives -1 while no segment is checked, as after construction.
  return group_->checkedId();
}

QAbstractButton* SegmentedChoice::segment(int index) const {
  return group_->button(index);
}

int SegmentedChoice::count() const {
  return int(group_->buttons().size());
}

SliderRow::SliderRow(double minimum, double maximum, int steps, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), positions_(steps > 0 ? steps : 1000) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(4);
  label_ = new QLabel(this);
  label_->setFont(kText.bodyMedium.font());
  column->addWidget(label_);
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setRange(0, positions_);
  slider_->setSingleStep(1);
  // The page step is a tenth of the range, at least 1: 1000 positions step by 100, 5 positions by
  // 1.
  slider_->setPageStep(std::max(1, positions_ / 10));
  slider_->setMinimumHeight(28);
  keepWheelForPage(slider_);
  column->addWidget(slider_);
  connect(slider_, &QSlider::valueChanged, this, [this](int position) {
    if (onChanged) onChanged(fromPosition(position));
  });
}

void SliderRow::setLabel(const QString& label) {
  label_->setText(label);
  // An empty label is hidden, so no blank line sits over the slider.
  label_->setVisible(!label.isEmpty());
}

QString SliderRow::label() const {
  return label_->text();
}

void SliderRow::setValueLabel(const QString& label) {
  // The value label is the slider's tooltip.
  slider_->setToolTip(label);
}

void SliderRow::setValue(double value) {
  const QSignalBlocker block(slider_);
  slider_->setValue(toPosition(value));
}

double SliderRow::value() const {
  return fromPosition(slider_->value());
}

double SliderRow::fromPosition(int position) const {
  // Example: minimum 0, maximum 2, 4 positions; position 3 gives 0 + 2 × 3 / 4 = 1.5. The product
  // is taken in double, so no integer division happens.
  return minimum_ + (maximum_ - minimum_) * position / positions_;
}

int SliderRow::toPosition(double value) const {
  // The value is clamped into the range first, then rounded to the nearest position: with 0 to 2
  // over 4 positions, 1.3 gives t 0.65, 2.6 and position 3; 5 clamps to 2 and position 4.
  const double t = (std::clamp(value, minimum_, maximum_) - minimum_) / (maximum_ - minimum_);
  return int(std::lround(t * positions_));
}

QLabel* settingsNote(const QString& text, bool muted, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  // Plain text keeps a note from ever being read as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setProperty("textStyle", QStringLiteral("bodySmall"));
  if (muted) label->setProperty("tone", QStringLiteral("muted"));
  return label;
}

QLabel* settingsHeading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setProperty("textStyle", QStringLiteral("labelLarge"));
  return label;
}

}  // namespace qorvel
