/*
 * Builds one labelled volume row from a fixed-width label, a StepVolumeSlider sized by stepsFor
 * and a right-aligned percentage. A user move runs from the slider's volumeMoved signal through
 * showValue, which stores the value, puts the slider on its step and rewrites the percentage, and
 * then reaches the onChanged callback. setValue takes the same path without calling back, because
 * setVolume does not emit.
 */
#include "design_system/widgets/labeled_volume_slider.h"

#include "design_system/widgets/step_volume_slider.h"
#include "design_system/widgets/volume_percent.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace qorvel {

// Worked: max 1.5 gives 30 steps of 0.05; max 0.02 rounds to 0 and is raised to 1 step; max 3
// gives 60, capped at 40, so each step is 0.075.
int LabeledVolumeSlider::stepsFor(double max) { return std::clamp(static_cast<int>(std::lround(20 * max)), 1, 40); }

LabeledVolumeSlider::LabeledVolumeSlider(QString label, double value, double max,
                                         std::function<void(double)> onChanged, QWidget* parent)
    : QWidget(parent), value_(value), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("LabeledVolumeSlider"));
  label_ = new QLabel(std::move(label), this);
  label_->setFixedWidth(112);
  label_->setTextFormat(Qt::PlainText);
  slider_ = new StepVolumeSlider(max, stepsFor(max), this);
  // The slider's accessible name is the label text, so a screen reader names the slider after its
  // row.
  slider_->setAccessibleName(label_->text());
  percent_ = new QLabel(this);
  percent_->setFixedWidth(44);
  percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(label_);
  row->addWidget(slider_, 1);
  row->addWidget(percent_);
  connect(slider_, &StepVolumeSlider::volumeMoved, this, [this](double moved) {
    // The moved value goes back into the slider through setVolume, which lands on the same step
    // with signals blocked, so this does not loop.
    showValue(moved);
    // The tooltip shows only during a drag; keyboard and wheel moves update the percentage alone.
    if (slider_->isSliderDown()) {
      // The drag label: the percentage over the handle.
      QStyleOptionSlider option;
      option.initFrom(slider_);
      option.orientation = Qt::Horizontal;
      option.minimum = slider_->minimum();
      option.maximum = slider_->maximum();
      option.sliderPosition = slider_->sliderPosition();
      // The handle's rectangle comes from the style at the current slider position, so the label
      // follows the handle as it moves.
      const QRect handle = slider_->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider_);
      QToolTip::showText(slider_->mapToGlobal(handle.topLeft()), percent_->text(), slider_);
    }
    if (onChanged_) onChanged_(moved);
  });
  // The drag label goes away as soon as the handle is let go.
  connect(slider_, &QSlider::sliderReleased, this, [] { QToolTip::hideText(); });
  showValue(value);
}

void LabeledVolumeSlider::setValue(double value) { showValue(value); }

void LabeledVolumeSlider::showValue(double value) {
  value_ = value;
  slider_->setVolume(value);
  percent_->setText(volumePercentText(value));
}

QString LabeledVolumeSlider::label() const { return label_->text(); }

QString LabeledVolumeSlider::percentText() const { return percent_->text(); }

}  // namespace qorvel
