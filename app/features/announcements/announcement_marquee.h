#pragma once

#include "core/announcements/announcement_marquee_controller.h"
#include "platform/state/state.h"

#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

#include <chrono>

namespace qorvel {

// The close cross of a dismissible announcement.
class MarqueeCloseButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit MarqueeCloseButton(QWidget* parent = nullptr);
  void setAccent(const QColor& accent);
  QSize sizeHint() const override { return {28, 28}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor accent_;
};

// The scrolling announcement bar above the workspace; zero size when nothing qualifies.
class AnnouncementMarquee : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 32;
  static constexpr int kRunMs = 22'000;
  static constexpr int kTrail = 280;

  explicit AnnouncementMarquee(
      state::Container& container,
      std::chrono::milliseconds refreshInterval = AnnouncementMarqueeController::kRefreshInterval,
      QWidget* parent = nullptr);

  const std::optional<PlatformAnnouncement>& shown() const { return controller_.current(); }
  QColor accent() const;
  MarqueeCloseButton* closeButton() const { return closeButton_; }
  QRect textArea() const;
  // The text's left edge inside the text area for a run position t in [0, 1].
  static double textLeft(double areaWidth, double t) {
    return areaWidth - t * (areaWidth + kTrail);
  }
  double motionProgress() const { return progress_; }
  // Stops the motion at t (screenshots).
  void freezeMotionAt(double t);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  void showCurrent();
  void placeCloseButton();

  AnnouncementMarqueeController controller_;
  QVariantAnimation motion_;
  MarqueeCloseButton* closeButton_;
  QString motionId_;
  double progress_ = 0;
};

}  // namespace qorvel
