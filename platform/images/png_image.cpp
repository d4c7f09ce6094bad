#include "platform/images/png_image.h"

#include <QFile>

#include <png.h>

namespace qorvel::images {

QImage readPngImage(const QString& path) {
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
  // The format Qt's own reader gives a PNG with alpha, so it paints the same.
  return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace qorvel::images
