/*
 * Implements lookup and text output for channel values. ValueMap keeps its entries in a vector in
 * insertion order and finds keys by a linear scan with sameKey. sameKey compares by type and value
 * but lets NaN match NaN at any depth. debugString renders values recursively for logs, QDebug and
 * test printing.
 */
#include "platform/channels/value.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <ostream>

namespace qorvel::channels {

namespace {

// Keys match by value, except that NaN matches NaN, also inside a list or map key:
// otherwise such a key could never be found and each insert would add another.
bool sameKey(const Value& a, const Value& b) {
  // Matching types here also guarantee that b's ifDouble, ifList or ifMap below is non-null
  // whenever a's is.
  if (a.type() != b.type()) return false;
  if (const double* x = a.ifDouble()) {
    const double y = *b.ifDouble();
    return *x == y || (std::isnan(*x) && std::isnan(y));
  }
  if (const ValueList* x = a.ifList()) {
    const ValueList& y = *b.ifList();
    // The four-iterator std::equal also compares lengths, so [1] and [1, 2] differ, and it
    // recurses so a NaN nested in a list still matches.
    return std::equal(x->begin(), x->end(), y.begin(), y.end(), sameKey);
  }
  if (const ValueMap* x = a.ifMap()) {
    const ValueMap& y = *b.ifMap();
    return std::equal(x->begin(), x->end(), y.begin(), y.end(),
                      [](const ValueMapEntry& e, const ValueMapEntry& f) {
                        // Entries compare pairwise in stored order, so two maps holding the same
                        // entries inserted in different orders are different keys.
                        return sameKey(e.first, f.first) && sameKey(e.second, f.second);
                      });
  }
  // Int32 1 and Int64 1 were already told apart by the type check.
  return a == b;
}

}  // namespace

ValueMap::ValueMap(std::initializer_list<Entry> entries) {
  // Duplicate keys go through insert, so {{"a", 1}, {"a", 2}} leaves one entry, "a": 2.
  for (const auto& [key, value] : entries) insert(key, value);
}

void ValueMap::insert(Value key, Value value) {
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const Entry& e) { return sameKey(e.first, key); });
  // The overwritten key keeps its original position.
  if (it != entries_.end()) {
    it->second = std::move(value);
    return;
  }
  entries_.push_back(Entry{std::move(key), std::move(value)});
}

const Value* ValueMap::find(const Value& key) const {
  for (const auto& entry : entries_) {
    if (sameKey(entry.first, key)) return &entry.second;
  }
  return nullptr;
}

const Value* ValueMap::find(const QString& key) const {
  // Only text keys are considered, so an Int32 key 1 never matches "1".
  for (const auto& entry : entries_) {
    const QString* text = entry.first.ifString();
    if (text && *text == key) return &entry.second;
  }
  return nullptr;
}

bool ValueMap::operator==(const ValueMap& other) const {
  // Unlike sameKey, plain Value equality is used here, so maps holding NaN never compare equal and
  // entry order matters.
  return entries_ == other.entries_;
}

const Value* Value::find(const QString& key) const {
  const ValueMap* map = ifMap();
  return map ? map->find(key) : nullptr;
}

QString Value::debugString() const {
  switch (type()) {
    case Type::Null:
      return QStringLiteral("null");
    case Type::Bool:
      return *ifBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Int32:
      return QString::number(*ifInt32());
    case Type::Int64:
      return QString::number(*ifInt64()) + QLatin1Char('L');
    case Type::Double: {
      QString text = QString::number(*ifDouble(), 'g', 17);
      // 17 significant digits reproduce any double exactly; ".0" marks the value as a double, so
      // 3.0 prints "3.0", while "1e+20", "nan" and "inf" stay as they are.
      if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) &&
          !text.contains(QLatin1Char('n')))
        text += QStringLiteral(".0");
      return text;
    }
    case Type::String: {
      QString text = *ifString();
      // Backslashes are doubled before quotes are escaped, so the backslash added for a quote is
      // not doubled again.
      text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
      text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
      return QLatin1Char('"') + text + QLatin1Char('"');
    }
    case Type::List: {
      QStringList parts;
      for (const auto& item : *ifList()) parts << item.debugString();
      return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case Type::Map: {
      QStringList parts;
      for (const auto& [key, value] : *ifMap())
        parts << key.debugString() + QStringLiteral(": ") + value.debugString();
      return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
  }
  return {};
}

QDebug operator<<(QDebug debug, const Value& value) {
  // The saver restores quoting when it goes out of scope, so later items in the same stream keep
  // their usual quotes.
  QDebugStateSaver saver(debug);
  debug.noquote() << value.debugString();
  return debug;
}

void PrintTo(const Value& value, std::ostream* os) {
  *os << value.debugString().toStdString();
}

}  // namespace qorvel::channels
