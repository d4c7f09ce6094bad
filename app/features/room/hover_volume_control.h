#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QSlider;
class QTimer;

namespace qorvel {

class AppIconButton;

// Wraps a dock button with a volume popup: a small card over the button with the value, a
// vertical slider and a device button. The popup shows while the pointer is over the control
// (or the popup, with a short grace for the gap between them), while its slider is dragged,
// and while the control or its slider holds the keyboard focus. A right click or a long press on the control picks a device.
class HoverVolumeControl : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kLiftAboveBottom = 58;
  static constexpr int kSliderHeight = 100;

  HoverVolumeControl(QWidget* child, QString label, double max,
                     std::function<void(double)> onChanged, std::function<void()> onPickDevice,
                     QWidget* parent = nullptr);
  ~HoverVolumeControl() override;

  void setValue(double value);
  double value() const { return value_; }
  double max() const { return max_; }
  const QString& label() const { return label_; }
  QString valueText() const;

  QWidget* child() const { return child_; }
  QWidget* popup() const { return popup_; }
  QSlider* slider() const { return slider_; }
  AppIconButton* deviceButton() const { return device_; }
  bool popupShown() const;
  bool hovering() const { return hovering_; }
  bool dragging() const { return dragging_; }
  bool pinned() const { return pinned_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void sync();
  void placePopup();
  void pickDevice();
  bool pointerOverPopup() const;
  bool pointerOverControl() const;
  void setPinned(bool pinned);

  QWidget* child_;
  QString label_;
  double max_;
  double value_ = 0;
  std::function<void(double)> onChanged_;
  std::function<void()> onPickDevice_;
  QPointer<QWidget> popup_;
  QLabel* valueLabel_ = nullptr;
  QSlider* slider_ = nullptr;
  AppIconButton* device_ = nullptr;
  QTimer* longPress_ = nullptr;
  QTimer* leaveGrace_ = nullptr;
  bool hovering_ = false;
  bool dragging_ = false;
  bool pinned_ = false;
  bool settingValue_ = false;
  bool longPressFired_ = false;
};

}  // namespace qorvel
