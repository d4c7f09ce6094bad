#pragma once

#include <QDebug>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <utility>
#include <variant>
#include <vector>

namespace qorvel::channels {

class Value;
struct ValueMapEntry;
using ValueList = std::vector<Value>;

// A map that keeps its keys in insertion order; keys are Values of any kind,
// as the channel codec allows.
class ValueMap {
 public:
  // Declared here, defined once Value is complete: a std::pair of an incomplete type may not
  // be named in a member's type.
  using Entry = ValueMapEntry;
  using const_iterator = std::vector<Entry>::const_iterator;

  ValueMap() = default;
  ValueMap(std::initializer_list<Entry> entries);
  // Defined below, where Entry is complete.
  ValueMap(const ValueMap& other);
  ValueMap(ValueMap&& other) noexcept;
  ValueMap& operator=(const ValueMap& other);
  ValueMap& operator=(ValueMap&& other) noexcept;
  ~ValueMap();

  // Replaces the value of an existing key in place, else appends.
  void insert(Value key, Value value);
  const Value* find(const Value& key) const;
  // Looks the key up as a text; a non-text key with the same spelling never matches.
  const Value* find(const QString& key) const;
  bool contains(const QString& key) const { return find(key) != nullptr; }

  std::size_t size() const;
  bool empty() const;
  const_iterator begin() const;
  const_iterator end() const;

  bool operator==(const ValueMap& other) const;

 private:
  std::vector<Entry> entries_;
};

// One value of the channel codec. The kinds are kept strictly apart: a 32-bit
// and a 64-bit integer never compare equal and are never converted silently.
class Value {
 public:
  enum class Type { Null, Bool, Int32, Int64, Double, String, List, Map };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool v) : data_(v) {}
  Value(std::int32_t v) : data_(v) {}
  Value(std::int64_t v) : data_(v) {}
  Value(double v) : data_(v) {}
  Value(QString v) : data_(std::move(v)) {}
  Value(const char* utf8) : data_(QString::fromUtf8(utf8)) {}
  Value(ValueList v) : data_(std::move(v)) {}
  Value(ValueMap v) : data_(std::move(v)) {}

  static Value int64(std::int64_t v) { return Value(v); }

  Type type() const { return static_cast<Type>(data_.index()); }
  bool isNull() const { return type() == Type::Null; }
  bool isBool() const { return type() == Type::Bool; }
  bool isInt32() const { return type() == Type::Int32; }
  bool isInt64() const { return type() == Type::Int64; }
  bool isDouble() const { return type() == Type::Double; }
  bool isString() const { return type() == Type::String; }
  bool isList() const { return type() == Type::List; }
  bool isMap() const { return type() == Type::Map; }

  // The stored value when it is of exactly that kind, else nullptr.
  template <typename T>
  const T* getIf() const {
    return std::get_if<T>(&data_);
  }
  const bool* ifBool() const { return getIf<bool>(); }
  const std::int32_t* ifInt32() const { return getIf<std::int32_t>(); }
  const std::int64_t* ifInt64() const { return getIf<std::int64_t>(); }
  const double* ifDouble() const { return getIf<double>(); }
  const QString* ifString() const { return getIf<QString>(); }
  const ValueList* ifList() const { return getIf<ValueList>(); }
  const ValueMap* ifMap() const { return getIf<ValueMap>(); }

  // The entry under a text key when this is a map, else nullptr.
  const Value* find(const QString& key) const;

  bool operator==(const Value& other) const { return data_ == other.data_; }
  bool operator!=(const Value& other) const { return !(*this == other); }

  // A readable form for logs and test output; 64-bit integers carry an "L".
  QString debugString() const;

 private:
  std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, QString, ValueList,
               ValueMap>
      data_;
};

struct ValueMapEntry {
  Value first;
  Value second;
  bool operator==(const ValueMapEntry&) const = default;
};

inline ValueMap::ValueMap(const ValueMap& other) = default;
inline ValueMap::ValueMap(ValueMap&& other) noexcept = default;
inline ValueMap& ValueMap::operator=(const ValueMap& other) = default;
inline ValueMap& ValueMap::operator=(ValueMap&& other) noexcept = default;
inline ValueMap::~ValueMap() = default;

inline std::size_t ValueMap::size() const {
  return entries_.size();
}
inline bool ValueMap::empty() const {
  return entries_.empty();
}
inline ValueMap::const_iterator ValueMap::begin() const {
  return entries_.begin();
}
inline ValueMap::const_iterator ValueMap::end() const {
  return entries_.end();
}

QDebug operator<<(QDebug debug, const Value& value);
void PrintTo(const Value& value, std::ostream* os);

}  // namespace qorvel::channels
