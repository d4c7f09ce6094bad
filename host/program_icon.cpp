#include "host/program_icon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>

#include <png.h>

namespace qorvel::host {

QString programIconPath() {
  return QDir(QCoreApplication::applicationDirPath())
      .filePath(QStringLiteral("assets/branding/qorvel-icon-rounded-256.png"));
}

// Decoded with libpng (already loaded by Qt GUI) rather than QImageReader, which
// instantiates every image-format plugin to ask whether it reads the format, even
// when the format is given and is one of Qt's own.
QIcon loadProgramIcon(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = file.readAll();
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data.constData(), static_cast<size_t>(data.size())))
    return {};
  png.format = PNG_FORMAT_RGBA;
  QImage image(static_cast<int>(png.width), static_cast<int>(png.height), QImage::Format_RGBA8888);
  if (image.isNull() ||
      !png_image_finish_read(&png, nullptr, image.bits(), static_cast<png_int_32>(image.bytesPerLine()),
                             nullptr)) {
    png_image_free(&png);
    return {};
  }
  return QIcon(QPixmap::fromImage(image));
}

}  // namespace qorvel::host
