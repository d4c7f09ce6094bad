/*
 * Typed readers take a value by key from a ValueMap and fall back to a default when the key is
 * missing or its value is of another kind. Two converters move text between UTF-8 and UTF-16.
 * utf8FromUtf16 cuts its input to a length limit and rejects unpaired surrogates instead of
 * encoding them.
 */
#include "platform/channels/contracts/argument_readers.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace qorvel::channels::contracts {

double getDoubleArg(const ValueMap& map, const QString& key, double fallback) {
  const Value* value = map.find(key);
  if (!value) return fallback;
  if (const double* d = value->ifDouble()) return *d;
  // A 32-bit integer 5 reads as 5.0; a bool or a text under the key gives the fallback.
  if (const std::int32_t* i = value->ifInt32()) return static_cast<double>(*i);
  return fallback;
}

bool getBoolArg(const ValueMap& map, const QString& key, bool fallback) {
  const Value* value = map.find(key);
  const bool* b = value ? value->ifBool() : nullptr;
  return b ? *b : fallback;
}

QString getStringArg(const ValueMap& map, const QString& key) {
  return getStringArgOr(map, key, QString());
}

QString getStringArgOr(const ValueMap& map, const QString& key, const QString& fallback) {
  const Value* value = map.find(key);
  const QString* text = value ? value->ifString() : nullptr;
  return text ? *text : fallback;
}

QString utf16FromUtf8(QByteArrayView utf8) {
  if (utf8.isEmpty()) return {};
  // A leading byte-order mark is kept as a character, like any other.
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  return decoder.decode(utf8);
}

QByteArray utf8FromUtf16(QStringView utf16) {
  if (utf16.isEmpty()) return {};
  // qMin keeps a short input whole; a 40000-unit input is cut to its first 32767 units before
  // anything else is checked.
  const QStringView head = utf16.first(qMin(utf16.size(), kMaxUtf16Units));
  // Checked here rather than through the encoder, which would silently
  // write a replacement for a lone surrogate.
  for (qsizetype i = 0; i < head.size(); ++i) {
    const QChar c = head.at(i);
    if (c.isHighSurrogate()) {
      // The check runs on the cut text, so a pair split by the 32767 limit, with its high half at
      // index 32766, also gives an empty result.
      if (i + 1 >= head.size() || !head.at(i + 1).isLowSurrogate()) return {};
      // Skips the low half that was just checked.
      ++i;
    } else if (c.isLowSurrogate()) {
      return {};
    }
  }
  return head.toUtf8();
}

}  // namespace qorvel::channels::contracts
