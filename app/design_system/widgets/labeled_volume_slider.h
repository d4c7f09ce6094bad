#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace qorvel {

class StepVolumeSlider;

// One row of a volume form: the label in a 112-pixel box, a slider over the rest and the
// percentage at the end. The slider runs from 0 to `max` in steps of 5 % (at least 1 step,
// at most 40) and shows the percentage beside the handle while it is dragged.
class LabeledVolumeSlider : public QWidget {
  Q_OBJECT

 public:
  LabeledVolumeSlider(QString label, double value, double max, std::function<void(double)> onChanged,
                      QWidget* parent = nullptr);

  void setValue(double value);
  double value() const { return value_; }
  QString label() const;
  QString percentText() const;
  StepVolumeSlider* slider() const { return slider_; }

  // The number of steps for a maximum: 20 per unit, between 1 and 40.
  static int stepsFor(double max);

 private:
  void showValue(double value);

  double value_;
  std::function<void(double)> onChanged_;
  QLabel* label_;
  StepVolumeSlider* slider_;
  QLabel* percent_;
};

}  // namespace qorvel
