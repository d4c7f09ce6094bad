/*
 * Builds image test data: GIF bytes padded to an exact size, seeded gradient and noise images, and
 * a PNG built by hand whose header gives a size with no real pixels. Small helpers encode images
 * and write files. pngChunk frames each chunk with its big-endian length and the checksum from
 * crc32.
 */
#include "tests/app/support/image_fixtures.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>

namespace qorvel::test {
namespace {

// Bitwise CRC-32 over the bytes. The mask 0u - (crc & 1u) is all ones when the low bit is set, so
// the constant is XORed in only then; the result is inverted at the end.
quint32 crc32(const QByteArray& data) {
  quint32 crc = 0xFFFFFFFFu;
  for (char byte : data) {
    crc ^= quint8(byte);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The length counts only data, not the 4-byte type, while the checksum covers type and data.
QByteArray pngChunk(const char* type, const QByteArray& data) {
  QByteArray body = QByteArray(type) + data;
  QByteArray out(4, '\0');
  qToBigEndian(quint32(data.size()), out.data());
  out += body;
  QByteArray crc(4, '\0');
  qToBigEndian(crc32(body), crc.data());
  return out + crc;
}

}  // namespace

QByteArray gifBytes(qint64 totalBytes) {
  static const QByteArray kPixel = QByteArray::fromHex(
      "474946383961010001008000"
      "00ffffff00000021f9040100"
      "0000002c0000000001000100"
      "0002024401003b");
  // Sizes no larger than the bare pixel image return it unpadded.
  if (totalBytes <= kPixel.size()) return kPixel;
  // A comment extension before the trailer: 0x21 0xFE, sub-blocks, 0x00.
  qint64 blocks = totalBytes - kPixel.size() - 3;
  QByteArray comment("\x21\xFE", 2);
  const auto addBlock = [&](int len) {
    comment += char(len);
    comment += QByteArray(len, 'x');
  };
  // Takes 256-byte full blocks while more than 257 bytes remain, or exactly 256. For example, 300
  // gives one full block and leaves 44, written as addBlock(43).
  while (blocks > 256 + 1 || blocks == 256) {
    addBlock(255);
    blocks -= 256;
  }
  // 257 bytes cannot be one block (at most 256), and 256 + 1 would need a zero-length block; 255 +
  // 2 fills it exactly.
  if (blocks == 257) {  // a last block of 1 byte would be the terminator
    addBlock(254);
    addBlock(1);
  } else if (blocks > 0) {
    addBlock(int(blocks) - 1);
  }
  comment += '\0';
  QByteArray out = kPixel;
  // The comment goes just before the last byte, which the existing comment calls the trailer.
  out.insert(out.size() - 1, comment);
  return out;
}

QImage texturedImage(int width, int height, int noisePercent) {
  QImage image(width, height, QImage::Format_RGB32);
  // A fixed seed, so each call with the same arguments yields the same pixels.
  QRandomGenerator random(42);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      // The noise scales a random 0–255 by noisePercent. Masking to 0xFF lets the gradient plus
      // noise wrap instead of clipping.
      const int noise = int(random.bounded(256u)) * noisePercent / 100;
      line[x] = qRgb((x * 255 / width + noise) & 0xFF, (y * 255 / height + noise) & 0xFF,
                     (noise * 3) & 0xFF);
    }
  }
  return image;
}

QImage noiseImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QRandomGenerator random(7);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
    // Each pixel takes 24 random bits for its colour and full alpha.
    for (int x = 0; x < width; ++x) line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
  }
  return image;
}

// Only width, height, bit depth and colour type are set; the remaining IHDR bytes stay zero.
QByteArray pngHeaderOnly(quint32 width, quint32 height) {
  QByteArray ihdr(13, '\0');
  qToBigEndian(width, ihdr.data());
  qToBigEndian(height, ihdr.data() + 4);
  ihdr[8] = 8;  // bit depth
  ihdr[9] = 2;  // RGB
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) +
         pngChunk("IDAT", QByteArray::fromHex("789c030000000001")) + pngChunk("IEND", {});
}

QString writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // The path is returned even when the file cannot be opened; then nothing is written.
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  return path;
}

QByteArray encodeImage(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

QByteArray solidPng(QSize size, QColor color) {
  // ARGB32 keeps the colour's alpha in the encoded PNG.
  QImage image(size, QImage::Format_ARGB32);
  image.fill(color);
  return encodeImage(image);
}

}  // namespace qorvel::test
