#pragma once

#include "platform/json/bounded_json.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A pull reader over JSON text for records read on hot paths: the caller walks the text
// and takes the values it wants, and no document is built. It accepts exactly the text
// the document parser accepts (strict grammar, valid UTF-8, paired surrogates, a leading
// byte order mark) and refuses what boundedjson refuses (deeper than its depth, larger
// than its size), so a record reads the same either way. Once it fails it stays failed.
namespace qorvel::jsonreader {

enum class Type : std::uint8_t { none, object, array, string, number, boolean, null };

// A value as it stands in the text: for a string the part between the quotes (escapes
// untouched), for anything else the whole value. `type` none: absent.
struct Raw {
  Type type = Type::none;
  bool escaped = false;  // a string with at least one backslash escape
  bool ascii = false;    // a string of ASCII bytes only (escapes aside)
  std::string_view text{};

  bool missing() const { return type == Type::none || type == Type::null; }
};

class Reader {
 public:
  explicit Reader(std::string_view text, std::size_t maxBytes = boundedjson::kMaxBytes,
                  int maxDepth = boundedjson::kMaxDepth);

  bool failed() const { return failed_; }
  // Where the reader stands in the text (after peek(): at the next value).
  const char* position() const { return at_; }

  // The kind of the next value; none at the end of the text or after a failure.
  Type peek();

  // Objects: beginObject(), then nextMember(key) until it returns false (the closing
  // brace, or a failure); after each true the caller reads or skips the member's value.
  // `key` is decoded and stays valid until the next call.
  bool beginObject();
  bool nextMember(std::string_view& key);
  // Arrays alike: beginArray(), then nextElement() before each element.
  bool beginArray();
  bool nextElement();

  // The next value, validated and stepped over, as it stands in the text.
  bool read(Raw& out);
  bool skip() {
    Raw ignored;
    return read(ignored);
  }

  // True when only blanks remain and nothing failed.
  bool finish();

  // A string's text (Raw::text of a string) decoded.
  static QString toQString(const Raw& raw);
  static std::string toUtf8(const Raw& raw);
  // The same into `out`, whose storage is reused.
  static void toUtf8(const Raw& raw, std::string& out);

 private:
  bool fail();
  void skipBlanks() {
    // Text written by machines has few blanks: the first byte usually settles it.
    if (at_ < end_ && static_cast<unsigned char>(*at_) > ' ') return;
    skipBlankRun();
  }
  void skipBlankRun();
  bool readString(Raw& out);
  const char* stepSpecial(const char* q, bool& escaped) const;
  bool readNumber(Raw& out);
  bool readLiteral(std::string_view word, Type type, Raw& out);
  bool readContainer(Raw& out);
  bool open(char bracket);
  // Steps to the next member or element of the innermost container: false at its
  // `closing` bracket (stepped past) or on a failure.
  bool nextItem(char closing);

  const char* begin_;
  const char* at_;
  const char* end_;
  int depth_ = 0;
  int maxDepth_;
  bool first_ = false;  // the innermost open container has no member read yet
  bool failed_ = false;
  std::string key_;  // a key that needed decoding
};

}  // namespace qorvel::jsonreader
