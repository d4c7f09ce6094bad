#include "host/program_icon.h"

#include "platform/images/png_image.h"

#include <QCoreApplication>
#include <QDir>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <memory>

namespace qorvel::host {
namespace {

// The full-size image lasts a few seconds after each read: the window's icon and the tray's
// ask for several sizes in a burst, and each decode costs more than the rest of the icon's
// work; after that the program does not hold it for its whole run.
constexpr int kKeepDecodedMs = 3000;

struct Decoded {
  QImage image;
};

class PngFileIconEngine : public QIconEngine {
 public:
  PngFileIconEngine(QString path, QSize size, QImage decoded)
      : path_(std::move(path)), size_(size), decoded_(std::make_shared<Decoded>()) {
    if (!decoded.isNull()) keep(std::move(decoded));
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    return size_.scaled(size, Qt::KeepAspectRatio).boundedTo(size_);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    const QImage image = source();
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
  QIconEngine* clone() const override { return new PngFileIconEngine(path_, size_, decoded_->image); }

 private:
  QImage source() {
    if (!decoded_->image.isNull()) return decoded_->image;
    QImage image = images::readPngImage(path_);
    if (!image.isNull()) keep(image);
    return image;
  }

  void keep(QImage image) {
    decoded_->image = std::move(image);
    if (QCoreApplication* app = QCoreApplication::instance())
      QTimer::singleShot(kKeepDecodedMs, app, [held = std::weak_ptr<Decoded>(decoded_)] {
        if (const auto decoded = held.lock()) decoded->image = QImage();
      });
  }

  QString path_;
  QSize size_;
  std::shared_ptr<Decoded> decoded_;
};

}  // namespace

QString programIconPath() {
  return QDir(QCoreApplication::applicationDirPath())
      .filePath(QStringLiteral("assets/branding/qorvel-icon-rounded-256.png"));
}

QIcon loadProgramIcon(const QString& path) {
  // Only the header at start: the pixels are decoded when a size is first asked for.
  const QSize size = images::readPngSize(path);
  if (size.isEmpty()) return {};
  return QIcon(new PngFileIconEngine(path, size, QImage()));
}

}  // namespace qorvel::host
