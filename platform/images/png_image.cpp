#include "platform/images/png_image.h"

#include <QFile>
#include <QSysInfo>

#include <png.h>

namespace qorvel::images {
namespace {

// Reads the file's header chunks into png; false (and nothing to free) when it is no PNG.
bool beginRead(const QByteArray& data, png_image& png) {
  png = png_image{};
  png.version = PNG_IMAGE_VERSION;
  return png_image_begin_read_from_memory(&png, data.constData(),
                                          static_cast<size_t>(data.size())) != 0;
}

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

QImage readPngImage(const QString& path) {
  const QByteArray data = fileBytes(path);
  png_image png;
  if (!beginRead(data, png)) return {};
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

QSize readPngSize(const QString& path) {
  const QByteArray data = fileBytes(path);
  png_image png;
  if (!beginRead(data, png)) return {};
  const QSize size(static_cast<int>(png.width), static_cast<int>(png.height));
  png_image_free(&png);
  return size;
}

}  // namespace qorvel::images
