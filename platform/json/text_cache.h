#pragma once

#include "platform/json/json_reader.h"

#include <QString>

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace qorvel::jsonreader {

// Short byte runs compared in place: a call to memcmp costs more than the comparison.
inline bool sameBytes(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The decoded texts of strings that recur from record to record (a channel's name, event
// names, authors' names, ids and avatars): a text seen before is handed out shared instead
// of decoded into a new allocation. Fixed size, so hostile input cannot grow it: a new text
// takes the place of the less recently used of the two in its set. One per thread that reads.
class TextCache {
 public:
  // Raw::text of a string, or the text of a plain integer, as a QString.
  QString text(const Raw& raw) {
    const std::string_view key = raw.text;
    if (key.size() > kMaxKey) return decode(raw);
    Set& set = sets_[std::hash<std::string_view>{}(key) & (kSets - 1)];
    for (int way = 0; way < 2; ++way) {
      Slot& slot = set.ways[way];
      if (slot.used && slot.key.size() == key.size() &&
          sameBytes(slot.key.data(), key.data(), key.size())) {
        set.recent = way;
        return slot.value;
      }
    }
    const int way = 1 - set.recent;
    Slot& slot = set.ways[way];
    slot.value = decode(raw);
    slot.key.assign(key);
    slot.used = true;
    set.recent = way;
    return slot.value;
  }

 private:
  static constexpr std::size_t kSets = 64;  // a power of two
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
  struct Set {
    std::array<Slot, 2> ways{};
    int recent = 0;
  };
  std::array<Set, kSets> sets_{};
};

}  // namespace qorvel::jsonreader
