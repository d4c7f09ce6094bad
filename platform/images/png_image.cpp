#include "platform/images/png_image.h"

#include <QFile>
#include <QSysInfo>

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
  // Qt's ARGB32 (what its own reader gives a PNG with alpha, so it paints the same) is one
  // native-endian word per pixel: decoded straight into it, no conversion pass.
  png.format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
  QImage image(static_cast<int>(png.width), static_cast<int>(png.height), QImage::Format_ARGB32);
  if (image.isNull() ||
      !png_image_finish_read(&png, nullptr, image.bits(), static_cast<png_int_32>(image.bytesPerLine()),
                             nullptr)) {
    png_image_free(&png);
    return {};
  }
  return image;
}

}  // namespace qorvel::images
