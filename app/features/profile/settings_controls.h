#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QSlider;

namespace qorvel {

// The controls of the settings screen. Each shows a stored value set from outside
// (`setValue`-style calls never report back) and reports only the user's own changes.

// Leaves the wheel to the page while `control` (a slider or drop-down) has no focus: scrolling
// the list over one must not change a stored setting.
void keepWheelForPage(QWidget* control);

// A switch: a track with a round thumb, on or off.
class SettingsToggle : public QAbstractButton {
  Q_OBJECT

 public:
  explicit SettingsToggle(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {44, 26}; }

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A title with an optional subtitle under it, and a switch at the end.
class SwitchRow : public QWidget {
  Q_OBJECT

 public:
  SwitchRow(const QString& title, const QString& subtitle = {}, QWidget* parent = nullptr);
  SettingsToggle* toggle() const { return toggle_; }
  QString title() const;
  void setValue(bool on);
  std::function<void(bool)> onToggled;

 private:
  QLabel* title_;
  SettingsToggle* toggle_;
};

// One choice out of a few segments side by side.
class SegmentedChoice : public QWidget {
  Q_OBJECT

 public:
  struct Segment {
    QString label;
    QIcon icon{};
  };
  explicit SegmentedChoice(const QList<Segment>& segments, QWidget* parent = nullptr);
  void setValue(int index);
  int value() const;
  QAbstractButton* segment(int index) const;
  int count() const;
  std::function<void(int)> onChosen;

 private:
  QButtonGroup* group_;
};

// A line of text over a slider. `steps` 0: continuous.
class SliderRow : public QWidget {
  Q_OBJECT

 public:
  SliderRow(double minimum, double maximum, int steps, QWidget* parent = nullptr);
  void setLabel(const QString& label);
  QString label() const;
  // Shown beside the handle's place as its value label; empty: none.
  void setValueLabel(const QString& label);
  void setValue(double value);
  double value() const;
  QSlider* slider() const { return slider_; }
  std::function<void(double)> onChanged;

 private:
  double fromPosition(int position) const;
  int toPosition(double value) const;

  double minimum_;
  double maximum_;
  int positions_;
  QLabel* label_;
  QSlider* slider_;
};

// Small text; muted in the onSurfaceVariant colour.
QLabel* settingsNote(const QString& text, bool muted, QWidget* parent);
// A heading over a control.
QLabel* settingsHeading(const QString& text, QWidget* parent);

}  // namespace qorvel
