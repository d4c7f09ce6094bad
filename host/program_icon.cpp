#include "host/program_icon.h"

#include "platform/images/png_image.h"

#include <QCoreApplication>
#include <QDir>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace qorvel::host {
namespace {

// Reads the file each time a size is asked for (the window's icon once, the tray's when it
// paints), so the program never holds the full-size image for its whole run.
class PngFileIconEngine : public QIconEngine {
 public:
  PngFileIconEngine(QString path, QSize size) : path_(std::move(path)), size_(size) {}

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    return size_.scaled(size, Qt::KeepAspectRatio).boundedTo(size_);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    const QImage image = images::readPngImage(path_);
    if (image.isNull()) return {};
    const QSize target = actualSize(size, mode, state);
    if (target == image.size()) return QPixmap::fromImage(image);
    return QPixmap::fromImage(image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap shown = pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state);
    shown.setDevicePixelRatio(ratio);
    const QSizeF logical = QSizeF(shown.size()) / ratio;
    painter->drawPixmap(QRectF(QPointF(rect.center()) - QPointF(logical.width(), logical.height()) / 2, logical),
                        shown, QRectF(shown.rect()));
  }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {size_}; }
  bool isNull() override { return size_.isEmpty(); }
  QString key() const override { return QStringLiteral("qorvel-png-file"); }
  QIconEngine* clone() const override { return new PngFileIconEngine(path_, size_); }

 private:
  QString path_;
  QSize size_;
};

}  // namespace

QString programIconPath() {
  return QDir(QCoreApplication::applicationDirPath())
      .filePath(QStringLiteral("assets/branding/qorvel-icon-rounded-256.png"));
}

QIcon loadProgramIcon(const QString& path) {
  const QImage image = images::readPngImage(path);
  if (image.isNull()) return {};
  return QIcon(new PngFileIconEngine(path, image.size()));
}

}  // namespace qorvel::host
