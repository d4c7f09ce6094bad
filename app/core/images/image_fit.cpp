/*
 * Decodes image bytes at a requested device-pixel size in one of two ways: covering it (scale to
 * fill, then crop around the centre) or fitting inside it (scale down only). Both read the header
 * size through QImageReader first and refuse pictures above kMaxSourcePixels. When the source is
 * larger, they ask the decoder for a pre-shrunk size, then finish with a smooth scale and convert
 * to premultiplied ARGB32. Each touches only its arguments, so both can run on worker threads.
 */
#include "core/images/image_fit.h"

#include "core/images/image_limits.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace qorvel {

namespace {

// Pictures beyond the pixel bound are refused before decoding, as for uploads.
bool tooManyPixels(QSize source) {
  return source.isValid() && qint64(source.width()) * source.height() > kMaxSourcePixels;
}

}  // namespace

QImage decodeToCover(const QByteArray& bytes, QSize target) {
  if (bytes.isEmpty() || target.isEmpty()) return {};
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  const QSize source = reader.size();
  if (tooManyPixels(source)) return {};
  if (source.isValid() && !source.isEmpty()) {
    // Let the decoder shrink large pictures itself (cheap for JPEG); never enlarge here.
    const double scale = std::max(double(target.width()) / source.width(),
                                  double(target.height()) / source.height());
    // The scale is the larger of the two ratios, so both sides still cover the target. For
    // example, 4000x3000 into 200x100 gives max(0.05, 0.033) = 0.05, and the picture is decoded at
    // 200x150.
    if (scale < 1.0) {
      reader.setScaledSize(QSize(std::max(1, int(std::ceil(source.width() * scale))),
                                 std::max(1, int(std::ceil(source.height() * scale)))));
    }
  }
  QImage image = reader.read();
  if (image.isNull()) return {};
  // The decoded size can differ from the target by rounding or aspect ratio, so it is scaled by
  // expanding and then cropped around the centre; 200x150 into 200x100 keeps rows 25 to 124.
  if (image.size() != target) {
    image = image.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect crop((image.width() - target.width()) / 2, (image.height() - target.height()) / 2,
                     target.width(), target.height());
    image = image.copy(crop);
  }
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage decodeToFit(const QByteArray& bytes, QSize bounds) {
  if (bytes.isEmpty() || bounds.isEmpty()) return {};
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  QSize source = reader.size();
  if (tooManyPixels(source)) return {};
  if (source.isValid() && !source.isEmpty()) {
    // The header size is taken before auto-rotation. For a quarter turn the sides are swapped so
    // the bound is tested on the shape shown, then swapped back before setScaledSize.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) source.transpose();
    if (source.width() > bounds.width() || source.height() > bounds.height()) {
      QSize scaled = source.scaled(bounds, Qt::KeepAspectRatio);
      if (reader.transformation() & QImageIOHandler::TransformationRotate90) scaled.transpose();
      reader.setScaledSize(scaled.expandedTo(QSize(1, 1)));
    }
  }
  QImage image = reader.read();
  if (image.isNull()) return {};
  // This check is needed again because the image can still exceed the bounds when the header gave
  // no size or the decoder returned more than the scaled size asked for.
  if (image.width() > bounds.width() || image.height() > bounds.height()) {
    image = image.scaled(bounds, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace qorvel
