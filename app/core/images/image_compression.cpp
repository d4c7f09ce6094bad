/*
 * Turns a still image into a JPEG of at most kMaxUploadBytes where it can. It refuses oversized
 * headers, decodes at a reduced size and scales to fit maxDimension. It then flattens transparency
 * onto white and re-encodes at falling quality.
 */
#include "core/images/image_compression.h"

#include "core/images/image_limits.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <cmath>

namespace qorvel {
namespace {

QSize headerSize(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return QImageReader(&buffer).size();
}

QByteArray encodeJpeg(const QImage& image, int quality) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(quality);
  return writer.write(image) ? out : QByteArray();
}

// JPEG has no alpha; transparent parts become white rather than black.
QImage opaque(const QImage& image) {
  if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB32);
  QImage flat(image.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  QPainter painter(&flat);
  painter.drawImage(0, 0, image);
  return flat;
}

}  // namespace

QSize fitWithin(QSize source, int maxDimension) {
  const int w = source.width();
  const int h = source.height();
  if (w <= maxDimension && h <= maxDimension) return source;
  // The longer side is fitted and the aspect ratio kept: 4000×3000 with a maximum of 1000 gives
  // 1000×750. The max(1, …) keeps a very thin side from rounding to 0.
  if (w >= h) return {maxDimension, std::max(1, int(std::lround(double(h) * maxDimension / w)))};
  return {std::max(1, int(std::lround(double(w) * maxDimension / h))), maxDimension};
}

bool exceedsDecodeLimits(const QByteArray& bytes) {
  const QSize size = headerSize(bytes);
  // An unreadable header gives an invalid size and is not treated as too large here; the decode
  // step decides.
  return size.isValid() && qint64(size.width()) * size.height() > kMaxSourcePixels;
}

std::optional<QByteArray> compressStaticImage(const QByteArray& bytes, int maxDimension) {
  if (exceedsDecodeLimits(bytes)) return std::nullopt;
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  // Decoders that can (JPEG) decode straight to the smaller size. Qt's own
  // allocation limit stays as the guard for images whose header gives no size.
  const QSize stored = reader.size();
  if (stored.isValid()) reader.setScaledSize(fitWithin(stored, maxDimension));
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  // The image is fitted again on its decoded size, which covers images whose header gave no size.
  const QSize target = fitWithin(image.size(), maxDimension);
  if (target != image.size())
    image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  image = opaque(image);

  QByteArray jpeg;
  // Each step lowers the quality until the JPEG fits kMaxUploadBytes; an encoder failure gives up
  // at once.
  for (int quality : {82, 72, 62, 52}) {
    jpeg = encodeJpeg(image, quality);
    if (jpeg.isEmpty()) return std::nullopt;
    if (jpeg.size() <= kMaxUploadBytes) return jpeg;
  }
  // Quality 45 is the last try, and its result is returned even if it is still over the limit.
  jpeg = encodeJpeg(image, 45);
  if (jpeg.isEmpty()) return std::nullopt;
  return jpeg;
}

}  // namespace qorvel
