/*
 * Wraps a child widget with a volume popup that floats over the window. Hovering, dragging the
 * slider or keyboard pinning keeps the popup shown, and a short grace delay lets the pointer cross
 * from the control to the popup. The slider maps steps 0 to kSteps onto 0 to max and reports each
 * user change through onChanged, while setValue moves the knob without echoing. A long press or
 * right click on the child, or the popup's device button, calls onPickDevice. sync decides
 * visibility from the hover, drag and pin flags, and reparents and places the popup before showing
 * it.
 */
#include "features/room/hover_volume_control.h"

#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_icon_button.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qorvel {

namespace {

constexpr int kSteps = 1000;  // the slider is continuous; this is its resolution
constexpr int kLongPressMs = 500;
// Leaving the button or the popup hides it only after this long: the pointer crosses the
// gap between them on its way up.
constexpr int kLeaveGraceMs = 300;

// Rounds to a whole percent: 0.555 gives "56%", and 1.5 gives "150%".
QString percentText(double value) {
  return QString::number(std::lround(value * 100.0)) + QLatin1Char('%');
}

}  // namespace

HoverVolumeControl::HoverVolumeControl(QWidget* child, QString label, double max,
                                       std::function<void(double)> onChanged,
                                       std::function<void()> onPickDevice, QWidget* parent)
    : QWidget(parent),
      child_(child),
      label_(std::move(label)),
      max_(max),
      onChanged_(std::move(onChanged)),
      onPickDevice_(std::move(onPickDevice)) {
  setAttribute(Qt::WA_Hover);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The child is moved into this widget's layout and filtered here, so its presses and keys are
  // seen before it handles them.
  child_->setParent(this);
  layout->addWidget(child_);
  child_->installEventFilter(this);
  setAccessibleName(label_);
  longPress_ = new QTimer(this);
  longPress_->setSingleShot(true);
  longPress_->setInterval(kLongPressMs);
  connect(longPress_, &QTimer::timeout, this, [this] {
    longPressFired_ = true;
    // Lifts the pressed look at once. The release that follows is swallowed by the event filter.
    if (auto* button = qobject_cast<QAbstractButton*>(child_)) button->setDown(false);
    pickDevice();
  });

  leaveGrace_ = new QTimer(this);
  leaveGrace_->setSingleShot(true);
  leaveGrace_->setInterval(kLeaveGraceMs);
  connect(leaveGrace_, &QTimer::timeout, this, [this] {
    // Hides only if nothing still keeps the popup shown, so re-entering during the grace period
    // leaves it up.
    if (dragging_ || pinned_ || pointerOverControl() || pointerOverPopup()) return;
    hovering_ = false;
    sync();
  });

  // Made without a parent and reparented to the window on first show, so it can draw beyond this
  // widget's bounds.
  popup_ = new QFrame(nullptr);
  popup_->setObjectName(QStringLiteral("VolumePopup"));
  popup_->setProperty("surface", QStringLiteral("raised"));
  popup_->setStyleSheet(QStringLiteral("#VolumePopup { border-radius: 12px; }"));
  popup_->setAttribute(Qt::WA_Hover);
  auto* column = new QVBoxLayout(popup_);
  column->setContentsMargins(8, 8, 8, 6);
  column->setSpacing(4);
  valueLabel_ = new QLabel(popup_);
  valueLabel_->setObjectName(QStringLiteral("VolumeValue"));
  valueLabel_->setProperty("textStyle", QStringLiteral("labelSmall"));
  valueLabel_->setAlignment(Qt::AlignCenter);
  column->addWidget(valueLabel_);
  slider_ = new QSlider(Qt::Vertical, popup_);
  slider_->setObjectName(QStringLiteral("VolumeSlider"));
  slider_->setRange(0, kSteps);
  slider_->setFixedHeight(kSliderHeight);
  slider_->setAccessibleName(label_);
  column->addWidget(slider_, 0, Qt::AlignHCenter);
  device_ = new AppIconButton(AppIconKind::soundWave, QStringLiteral("选择设备"),
                              [this] { pickDevice(); }, popup_);
  device_->setObjectName(QStringLiteral("VolumeDevice"));
  device_->setIconSize(16);
  column->addWidget(device_, 0, Qt::AlignHCenter);
  popup_->installEventFilter(this);
  slider_->installEventFilter(this);
  popup_->hide();

  connect(slider_, &QSlider::sliderPressed, this, [this] {
    dragging_ = true;
    sync();
  });
  connect(slider_, &QSlider::sliderReleased, this, [this] {
    dragging_ = false;
    if (!pinned_) hovering_ = pointerOverControl() || pointerOverPopup();
    sync();
  });
  connect(slider_, &QSlider::valueChanged, this, [this](int step) {
    // Skipped while setValue moves the knob, so onChanged_ fires only for user changes.
    if (settingValue_) return;
    // For example, with max 2.0, step 500 gives 1.0 and the label "100%".
    value_ = max_ * step / kSteps;
    valueLabel_->setText(valueText());
    setAccessibleDescription(valueText());
    if (onChanged_) onChanged_(value_);
  });
  setValue(0);
}

HoverVolumeControl::~HoverVolumeControl() {
  // The popup may belong to the window rather than to this widget, so it is deleted here. If the
  // window already destroyed it, the pointer is null.
  delete popup_.data();
}

void HoverVolumeControl::setValue(double value) {
  // The label follows the clamped value even during a drag, but the knob is left alone then.
  value_ = std::clamp(value, 0.0, max_);
  valueLabel_->setText(valueText());
  setAccessibleDescription(valueText());
  // The user's own drag owns the knob.
  if (dragging_) return;
  settingValue_ = true;
  // For example, max 1.5 and value 0.75 put the knob at step 500.
  slider_->setValue(int(std::lround(value_ / max_ * kSteps)));
  settingValue_ = false;
}

QString HoverVolumeControl::valueText() const {
  return percentText(value_);
}

bool HoverVolumeControl::popupShown() const {
  return popup_ && popup_->isVisible();
}

void HoverVolumeControl::pickDevice() {
  if (onPickDevice_) onPickDevice_();
}

bool HoverVolumeControl::pointerOverControl() const {
  return rect().contains(mapFromGlobal(QCursor::pos()));
}

bool HoverVolumeControl::pointerOverPopup() const {
  return popup_ && popup_->isVisible() && popup_->rect().contains(popup_->mapFromGlobal(QCursor::pos()));
}

void HoverVolumeControl::setPinned(bool pinned) {
  if (pinned_ == pinned) return;
  pinned_ = pinned;
  // On unpinning, hover stays on only if the pointer is still over the control or the popup. A
  // drag in progress keeps the popup as it is.
  if (!pinned_ && !dragging_) hovering_ = hovering_ && (pointerOverControl() || pointerOverPopup());
  sync();
}

void HoverVolumeControl::sync() {
  // Visibility needs this widget to be shown, plus one of hovering, dragging or pinned.
  const bool show = isVisible() && (hovering_ || dragging_ || pinned_);
  if (!popup_) return;
  if (!show) {
    popup_->hide();
    return;
  }
  if (popup_->parentWidget() != window()) {
    popup_->setParent(window());
  }
  placePopup();
  popup_->show();
  popup_->raise();
}

void HoverVolumeControl::placePopup() {
  if (!popup_ || !popup_->parentWidget()) return;
  popup_->adjustSize();
  const QSize size = popup_->sizeHint();
  // Centred over the button, its bottom lifted above the control's bottom.
  const QPoint bottomCentre = mapTo(popup_->parentWidget(), QPoint(width() / 2, height() - kLiftAboveBottom));
  popup_->setGeometry(bottomCentre.x() - size.width() / 2, bottomCentre.y() - size.height(), size.width(),
                      size.height());
}

void HoverVolumeControl::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  leaveGrace_->stop();
  hovering_ = true;
  sync();
}

void HoverVolumeControl::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  // No grace timer starts when the pointer went straight into the popup. The popup's own Leave
  // event starts it instead.
  if (dragging_ || pinned_ || pointerOverPopup()) return;
  leaveGrace_->start();
}

void HoverVolumeControl::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (popup_) popup_->hide();
}

void HoverVolumeControl::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (popupShown()) placePopup();
}

void HoverVolumeControl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (popupShown()) placePopup();
}

bool HoverVolumeControl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == popup_) {
    if (event->type() == QEvent::Enter) leaveGrace_->stop();
    // Leaving the popup back onto the control keeps the popup open, with no timer.
    if (event->type() == QEvent::Leave && !dragging_ && !pinned_ && !pointerOverControl()) leaveGrace_->start();
    return false;
  }
  if (watched == slider_) {
    // Keyboard focus moving on from the slider, out of the control: no longer pinned.
    if (event->type() == QEvent::FocusOut) {
      QWidget* next = QApplication::focusWidget();
      // Focus moving to the child or within the popup keeps the pin. A null focus widget counts as
      // leaving.
      if (!next || (next != child_ && !popup_->isAncestorOf(next))) setPinned(false);
    }
    return false;
  }
  if (watched != child_) return false;
  switch (event->type()) {
    case QEvent::ContextMenu:
      // A right click arrives as a press and a context-menu event: only the latter picks, so
      // one click opens one picker (the menu key picks the same way).
      pickDevice();
      return true;
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Swallows the right press so it never reaches the child as a press.
      if (mouse->button() == Qt::RightButton) return true;  // no tap
      if (mouse->button() == Qt::LeftButton) {
        longPressFired_ = false;
        longPress_->start();
      }
      return false;
    }
    case QEvent::MouseButtonRelease:
      longPress_->stop();
      // A long press was the device pick, not a tap.
      if (longPressFired_) {
        longPressFired_ = false;
        return true;
      }
      return false;
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Keys that activate the button also pin the popup open, and they are still passed on to the
      // child.
      if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) setPinned(true);
      return false;
    }
    case QEvent::FocusIn: {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      // The focus highlight shows for keyboard focus only.
      if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) setPinned(true);
      return false;
    }
    case QEvent::FocusOut:
      // Unpins unless focus moved into the popup.
      if (!popup_ || !popup_->isAncestorOf(QApplication::focusWidget())) setPinned(false);
      return false;
    default:
      return false;
  }
}

}  // namespace qorvel
