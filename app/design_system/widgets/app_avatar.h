#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

namespace qorvel {

class ImageLoader;

// A round avatar: the picture at `imageUrl`, else the name's initial; with an
// optional status dot over the bottom-right edge.
class AppAvatar : public QWidget {
  Q_OBJECT

 public:
  AppAvatar(QString name, std::optional<QString> imageUrl, qreal radius,
            std::optional<QColor> statusColor = std::nullopt, QWidget* parent = nullptr);

  void setName(const QString& name);
  void setImageUrl(std::optional<QString> imageUrl);
  void setRadius(qreal radius);
  void setStatusColor(std::optional<QColor> color);
  // Tests and previews may use a loader of their own; the default is the shared one.
  void setImageLoader(ImageLoader* loader);

  const QString& name() const { return name_; }
  qreal radius() const { return radius_; }
  // Whether the circle tries to show a picture (an address that is not blank).
  bool wantsImage() const;
  // The letter shown when there is no picture.
  QString initial() const;
  bool imageShown() const { return !image_.isNull(); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void reload();

  QString name_;
  std::optional<QString> imageUrl_;
  qreal radius_;
  std::optional<QColor> statusColor_;
  ImageLoader* loader_ = nullptr;
  QImage image_;
  quint64 generation_ = 0;
};

}  // namespace qorvel
