/*
 * Checks the GIF signature first, then the header size against kMaxSourcePixels before decoding
 * anything, then decodes every frame in turn. It rejects a bad size, zero frames or any frame that
 * fails to decode.
 */
#include "core/images/gif_validation.h"

#include "core/images/image_limits.h"

#include <QBuffer>
#include <QImageReader>

namespace qorvel {

bool isValidGif(const QByteArray& bytes) {
  if (!bytes.startsWith("GIF87a") && !bytes.startsWith("GIF89a")) return false;
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "gif");
  const QSize size = reader.size();
  if (!size.isValid() || qint64(size.width()) * size.height() > kMaxSourcePixels) return false;
  const int frames = reader.imageCount();
  if (frames <= 0) return false;
  for (int i = 0; i < frames; ++i) {
    if (reader.read().isNull()) return false;
  }
  return true;
}

}  // namespace qorvel
