/*
 * A QSlider whose integer positions 0 to steps map linearly to volumes 0 to max. User moves go out
 * as volumeMoved, and setVolume moves the slider without signals.
 */
#include "design_system/widgets/step_volume_slider.h"

#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace qorvel {

StepVolumeSlider::StepVolumeSlider(double max, int steps, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), max_(max) {
  // At least one step, so the range is never 0 to 0.
  setRange(0, std::max(1, steps));
  setSingleStep(1);
  // The page step is a tenth of the range, at least 1: 40 steps give 4, 5 steps give 1.
  setPageStep(std::max(1, steps / 10));
  setCursor(Qt::PointingHandCursor);
  connect(this, &QSlider::valueChanged, this, [this] { emit volumeMoved(volume()); });
}

void StepVolumeSlider::setVolume(double value) {
  const double clamped = std::clamp(value, 0.0, max_);
  // Blocks valueChanged, so a volume set from code never emits volumeMoved.
  const QSignalBlocker quiet(this);
  // Worked: max 2, 40 steps, value 0.83 gives 0.415 × 40 = 16.6, rounded to 17, which reads back
  // as 0.85.
  setValue(static_cast<int>(std::lround(clamped / max_ * maximum())));
}

double StepVolumeSlider::volume() const { return max_ * value() / maximum(); }

}  // namespace qorvel
