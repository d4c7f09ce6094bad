#pragma once

#include <cstddef>
#include <string_view>

// Limits for JSON that comes from outside (server replies, realtime frames, stored
// records): text nested deeper than any real record, or larger than any real reply,
// is refused before a document is built, so it can neither exhaust the stack nor
// the memory. Refused text parses as "discarded", like any unreadable text.
namespace qorvel::boundedjson {

inline constexpr int kMaxDepth = 256;
inline constexpr std::size_t kMaxBytes = 8 * 1024 * 1024;

// True when no array or object in `text` nests deeper than `maxDepth`; brackets inside
// strings do not count.
inline bool withinDepth(std::string_view text, int maxDepth = kMaxDepth) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// `text` parsed into J, or a discarded value when it is unreadable or past the limits.
template <typename J>
J parse(std::string_view text, std::size_t maxBytes = kMaxBytes, int maxDepth = kMaxDepth) {
  if (text.size() > maxBytes || !withinDepth(text, maxDepth)) return J(J::value_t::discarded);
  return J::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

}  // namespace qorvel::boundedjson
