/*
 * Defines a QAbstractButton that routes a quick left click to onTap. A held left press, or a right
 * press, goes to onLongPress instead, using a single-shot timer and a flag that mutes the click
 * fired on release.
 */
#pragma once

#include <QAbstractButton>
#include <QMouseEvent>
#include <QTimer>

#include <functional>

namespace qorvel {

// A button with a second action: a press held for half a second (or a right
// click) runs it instead of the click's.
class LongPressButton : public QAbstractButton {
 public:
  LongPressButton(std::function<void()> onTap, std::function<void()> onLongPress, QWidget* parent = nullptr)
      : QAbstractButton(parent), onLongPress_(std::move(onLongPress)) {
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this, onTap = std::move(onTap)] {
      // The clicked signal still fires on release after a long press, so longPressed_ keeps the
      // tap from also running.
      if (!longPressed_ && onTap) onTap();
    });
    timer_.setSingleShot(true);
    timer_.setInterval(500);
    connect(&timer_, &QTimer::timeout, this, [this] {
      longPressed_ = true;
      if (onLongPress_) onLongPress_();
    });
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // Reset on every press, so a long press only mutes the click that ends that same press.
    longPressed_ = false;
    if (event->button() == Qt::RightButton) {
      // A right press runs the long-press action at once and is accepted without reaching the base
      // class, so no press or click follows from it.
      if (onLongPress_) onLongPress_();
      event->accept();
      return;
    }
    if (event->button() == Qt::LeftButton) timer_.start();
    QAbstractButton::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Releasing before the timer fires cancels the long press, and the base class then emits
    // clicked for a tap.
    timer_.stop();
    QAbstractButton::mouseReleaseEvent(event);
  }

 private:
  std::function<void()> onLongPress_;
  QTimer timer_;
  bool longPressed_ = false;
};

}  // namespace qorvel
