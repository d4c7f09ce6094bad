#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <optional>

class QPainter;

namespace qorvel {

// An indeterminate circular progress indicator; it animates only while shown.
class AppProgressSpinner : public QWidget {
  Q_OBJECT

 public:
  AppProgressSpinner(int diameter, qreal stroke, QWidget* parent = nullptr);

  // Null: the theme's primary colour.
  void setColor(std::optional<QColor> color);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  int diameter_;
  qreal stroke_;
  std::optional<QColor> color_;
  QTimer frame_;
  QElapsedTimer clock_;
};

// Draws one frame of the spinner inside `box`; `elapsedMs` drives the motion.
void paintSpinner(QPainter& painter, const QRectF& box, qreal stroke, const QColor& color,
                  qint64 elapsedMs);

}  // namespace qorvel
