#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

namespace qorvel {

class ImageLoader;

// A picture shown whole (fitted, not cropped) that the wheel zooms and a drag pans.
class ImageViewer : public QWidget {
  Q_OBJECT

 public:
  ImageViewer(QString url, QString accessibleLabel, ImageLoader* loader, QWidget* parent = nullptr);

  bool loaded() const { return !image_.isNull(); }
  bool failed() const { return failed_; }
  qreal zoom() const { return zoom_; }
  QPointF pan() const { return pan_; }
  void zoomBy(qreal factor, QPointF around);
  void panBy(QPointF delta);

 protected:
  void paintEvent(QPaintEvent*) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QRectF fittedRect() const;

  QImage image_;
  bool failed_ = false;
  qreal zoom_ = 1.0;
  QPointF pan_;
  QPointF dragFrom_;
};

// Opens the full picture at `url` in a dialog over `context`'s window.
void showImageViewer(QWidget* context, const QString& url, bool gif, ImageLoader* loader = nullptr);

// What a screen reader hears for a message picture.
QString messageImageLabel(bool gif);

}  // namespace qorvel
