#pragma once

#include <QSlider>

namespace qorvel {

// A horizontal volume slider from 0 to a maximum in equal steps. It shows a value clamped to
// its range and reports each move as a volume.
class StepVolumeSlider : public QSlider {
  Q_OBJECT

 public:
  StepVolumeSlider(double max, int steps, QWidget* parent = nullptr);

  void setVolume(double value);
  double volume() const;
  double max() const { return max_; }
  int steps() const { return maximum(); }

 signals:
  // The user moved the slider (not setVolume).
  void volumeMoved(double value);

 private:
  double max_;
};

}  // namespace qorvel
