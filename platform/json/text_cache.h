#pragma once

#include "platform/json/json_reader.h"

#include <QString>

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace qorvel::jsonreader {

// The decoded texts of strings that recur from record to record (a channel's name, event
// names, authors' names, ids and avatars): a text seen before is handed out shared instead
// of decoded into a new allocation. Fixed size, so hostile input cannot grow it: a new text
// takes the slot of the older one it lands on. One per thread that reads.
class TextCache {
 public:
  // Raw::text of a string, or the text of a number, as a QString.
  QString text(const Raw& raw) {
    const std::string_view key = raw.text;
    if (key.size() > kMaxKey) return decode(raw);
    Slot& slot = slots_[std::hash<std::string_view>{}(key) & (kSlots - 1)];
    if (slot.used && slot.key == key) return slot.value;
    slot.value = decode(raw);
    slot.key.assign(key);
    slot.used = true;
    return slot.value;
  }

 private:
  static constexpr std::size_t kSlots = 64;  // a power of two
  static constexpr std::size_t kMaxKey = 160;  // longer texts rarely recur

  static QString decode(const Raw& raw) {
    if (raw.type == Type::string) return Reader::toQString(raw);
    return QString::fromLatin1(raw.text.data(), qsizetype(raw.text.size()));
  }

  struct Slot {
    bool used = false;
    std::string key;
    QString value;
  };
  std::array<Slot, kSlots> slots_{};
};

}  // namespace qorvel::jsonreader
