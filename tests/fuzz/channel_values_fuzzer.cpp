// The values of the host channels and how host handlers read them: trees of every kind
// built from the input (NaN and repeated keys included), the map's one-entry-per-key rule,
// copies and equality, the readable form, the argument readers and the UTF-8/UTF-16
// conversions, also for texts at the length limit.
#include "fuzz_support.h"

#include "platform/channels/contracts/argument_readers.h"
#include "platform/channels/value.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>

using namespace qorvel::channels;
using namespace qorvel::channels::contracts;

namespace {

bool hasNaN(const Value& v) {
  if (const double* d = v.ifDouble()) return std::isnan(*d);
  if (const ValueList* list = v.ifList()) {
    for (const Value& item : *list)
      if (hasNaN(item)) return true;
  }
  if (const ValueMap* map = v.ifMap()) {
    for (const auto& [key, value] : *map)
      if (hasNaN(key) || hasNaN(value)) return true;
  }
  return false;
}

// A small set of keys, so that inserts often meet an existing one.
Value keyFrom(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 6)) {
    case 0: return Value(QStringLiteral("volume"));
    case 1: return Value(QStringLiteral("enabled"));
    case 2: return Value(std::int32_t(in.ConsumeIntegralInRange(0, 3)));
    case 3: return Value::int64(in.ConsumeIntegralInRange(0, 3));
    case 4: return Value(std::numeric_limits<double>::quiet_NaN());
    case 5: return Value(nullptr);
    default: return Value(QString::fromStdString(in.ConsumeRandomLengthString(8)));
  }
}

Value valueFrom(FuzzedDataProvider& in, int depth) {
  const int kind = in.ConsumeIntegralInRange(0, depth > 0 ? 9 : 7);
  switch (kind) {
    case 0: return Value(nullptr);
    case 1: return Value(in.ConsumeBool());
    case 2: return Value(in.ConsumeIntegral<std::int32_t>());
    case 3: return Value::int64(in.ConsumeIntegral<std::int64_t>());
    case 4: return Value(in.ConsumeFloatingPoint<double>());
    case 5: {
      // Raw bits: NaNs of every payload, infinities, denormals.
      const std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
      double d;
      static_assert(sizeof d == sizeof bits);
      std::memcpy(&d, &bits, sizeof d);
      return Value(d);
    }
    case 6: return Value(utf16FromUtf8(QByteArray::fromStdString(in.ConsumeRandomLengthString(64))));
    case 7: {
      // Any UTF-16, lone surrogates included.
      QString text;
      const int n = in.ConsumeIntegralInRange(0, 8);
      for (int i = 0; i < n; ++i) text += QChar(in.ConsumeIntegral<char16_t>());
      return Value(text);
    }
    case 8: {
      ValueList list;
      const int n = in.ConsumeIntegralInRange(0, 4);
      for (int i = 0; i < n; ++i) list.push_back(valueFrom(in, depth - 1));
      return Value(std::move(list));
    }
    default: {
      ValueMap map;
      const int n = in.ConsumeIntegralInRange(0, 6);
      for (int i = 0; i < n; ++i) {
        Value key = in.ConsumeBool() ? keyFrom(in) : valueFrom(in, depth - 1);
        map.insert(std::move(key), valueFrom(in, depth - 1));
      }
      return Value(std::move(map));
    }
  }
}

bool sameKey(const Value& a, const Value& b) {
  const double* x = a.ifDouble();
  const double* y = b.ifDouble();
  if (x && y && std::isnan(*x) && std::isnan(*y)) return true;
  return a == b;
}

void checkMap(const ValueMap& map) {
  for (auto a = map.begin(); a != map.end(); ++a) {
    for (auto b = a + 1; b != map.end(); ++b)
      if (sameKey(a->first, b->first)) std::abort();  // one entry per key
    if (map.find(a->first) != &a->second) std::abort();
    if (const QString* text = a->first.ifString()) {
      if (map.find(*text) != &a->second) std::abort();
      if (!map.contains(*text)) std::abort();
      // The readers see the entry exactly when it has their kind.
      const Value& v = a->second;
      const double d = getDoubleArg(map, *text, -1.5);
      const double want = v.ifDouble() ? *v.ifDouble() : v.ifInt32() ? double(*v.ifInt32()) : -1.5;
      if (!(d == want || (std::isnan(d) && std::isnan(want)))) std::abort();
      if (getBoolArg(map, *text, false) != (v.ifBool() && *v.ifBool())) std::abort();
      if (getStringArgOr(map, *text, QStringLiteral("-")) != (v.ifString() ? *v.ifString() : QStringLiteral("-")))
        std::abort();
    }
  }
}

void checkValue(const Value& v) {
  v.debugString();
  const Value copy = v;
  if (!hasNaN(v) && !(copy == v)) std::abort();
  if (const ValueMap* map = v.ifMap()) {
    checkMap(*map);
    for (const auto& [key, value] : *map) checkValue(value);
  }
  if (const ValueList* list = v.ifList()) {
    for (const Value& item : *list) checkValue(item);
  }
}

bool validUtf16(QStringView text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i].isHighSurrogate()) {
      if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate()) return false;
      ++i;
    } else if (text[i].isLowSurrogate()) {
      return false;
    }
  }
  return true;
}

void checkText(const QString& text) {
  // The first kMaxUtf16Units units are converted; a damaged text (a lone surrogate, also
  // one left by the cut) gives nothing rather than a damaged result.
  const QStringView head = QStringView(text).first(qMin(text.size(), kMaxUtf16Units));
  const QByteArray utf8 = utf8FromUtf16(text);
  if (!validUtf16(head)) {
    if (!utf8.isEmpty()) std::abort();
    return;
  }
  if (utf8 != head.toUtf8()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qorvel::fuzz::startApplication(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int mode = in.ConsumeIntegralInRange(0, 2);
  if (mode == 0) {
    const Value v = valueFrom(in, 4);
    checkValue(v);
    // Inserting into a copy: the key's entry holds the new value, nothing else changes.
    if (const ValueMap* map = v.ifMap()) {
      ValueMap changed = *map;
      const Value key = keyFrom(in);
      const bool had = map->find(key) != nullptr;
      const Value value = valueFrom(in, 1);
      changed.insert(key, value);
      if (changed.size() != map->size() + (had ? 0 : 1)) std::abort();
      const Value* found = changed.find(key);
      if (!found || (!hasNaN(value) && !(*found == value))) std::abort();
      checkMap(changed);
    }
  } else if (mode == 1) {
    const std::string bytes = in.ConsumeRemainingBytesAsString();
    const QString text = utf16FromUtf8(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (bytes.empty() != text.isEmpty()) std::abort();
    checkText(text);
    // Valid UTF-8 goes there and back unchanged.
    const QByteArray raw = QByteArray::fromStdString(bytes);
    if (QString::fromUtf8(raw).toUtf8() == raw && raw.size() <= kMaxUtf16Units &&
        utf8FromUtf16(text) != raw)
      std::abort();
  } else {
    // A text at the limit: filler, then the input's own units across the cut.
    const int filler = in.ConsumeIntegralInRange(kMaxUtf16Units - 8, kMaxUtf16Units + 2);
    QString text(filler, QLatin1Char('a'));
    while (in.remaining_bytes() >= 2) text += QChar(in.ConsumeIntegral<char16_t>());
    checkText(text);
  }
  return 0;
}
