/*
 * Makes a version-4 UUID from 16 bytes drawn from the system's random source.
 */
#include "core/api/client_id.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <array>

namespace qorvel {

QString generateClientId() {
  std::array<quint32, 4> words;
  QRandomGenerator::system()->fillRange(words.data(), words.size());
  QByteArray bytes(reinterpret_cast<const char*>(words.data()), 16);
  // Byte 6 gets version nibble 4 (0xA7 becomes 0x47), and byte 8 gets variant bits 10 (0xFF
  // becomes 0xBF).
  bytes[6] = char((quint8(bytes[6]) & 0x0F) | 0x40);
  bytes[8] = char((quint8(bytes[8]) & 0x3F) | 0x80);
  // 32 lower-case hex digits, cut 8-4-4-4-12 below.
  const QByteArray hex = bytes.toHex();
  return QString::fromLatin1(hex.mid(0, 8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' +
                             hex.mid(16, 4) + '-' + hex.mid(20, 12));
}

}  // namespace qorvel
