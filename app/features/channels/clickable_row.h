#pragma once

#include <QFrame>
#include <QMouseEvent>

#include <functional>

namespace qorvel {

// A row that runs its action on a click anywhere in it (its buttons keep theirs).
class ClickableRow : public QFrame {
 public:
  ClickableRow(std::function<void()> onClick, QWidget* parent = nullptr)
      : QFrame(parent), onClick_(std::move(onClick)) {
    setCursor(Qt::PointingHandCursor);
  }
  void click() const {
    if (onClick_) onClick_();
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) click();
  }

 private:
  std::function<void()> onClick_;
};

}  // namespace qorvel
