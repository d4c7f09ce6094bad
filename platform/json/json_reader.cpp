#include "platform/json/json_reader.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qorvel::jsonreader {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits at `p` (the caller checked that they are there), or -1.
int hex4(const char* p) {
  int value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hexValue(p[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

bool inRange(unsigned char c, unsigned char low, unsigned char high) {
  return c >= low && c <= high;
}

// Length of the well-formed UTF-8 sequence at `p` (RFC 3629: no overlong forms, no
// surrogates, nothing past U+10FFFF), or 0.
int utf8Length(const unsigned char* p, const unsigned char* end) {
  const unsigned char c = p[0];
  const auto tail = [&](int at, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return p + at < end && inRange(p[at], low, high);
  };
  if (inRange(c, 0xC2, 0xDF)) return tail(1) ? 2 : 0;
  if (c == 0xE0) return tail(1, 0xA0, 0xBF) && tail(2) ? 3 : 0;
  if (inRange(c, 0xE1, 0xEC) || c == 0xEE || c == 0xEF) return tail(1) && tail(2) ? 3 : 0;
  if (c == 0xED) return tail(1, 0x80, 0x9F) && tail(2) ? 3 : 0;
  if (c == 0xF0) return tail(1, 0x90, 0xBF) && tail(2) && tail(3) ? 4 : 0;
  if (inRange(c, 0xF1, 0xF3)) return tail(1) && tail(2) && tail(3) ? 4 : 0;
  if (c == 0xF4) return tail(1, 0x80, 0x8F) && tail(2) && tail(3) ? 4 : 0;
  return 0;
}

// Writes `code` as UTF-8 at `w`; returns the end. \uXXXX (six bytes) never takes more
// than three, a surrogate pair (twelve) four.
char* appendUtf8(char* w, char32_t code) {
  if (code < 0x80) {
    *w++ = char(code);
  } else if (code < 0x800) {
    *w++ = char(0xC0 | (code >> 6));
    *w++ = char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *w++ = char(0xE0 | (code >> 12));
    *w++ = char(0x80 | ((code >> 6) & 0x3F));
    *w++ = char(0x80 | (code & 0x3F));
  } else {
    *w++ = char(0xF0 | (code >> 18));
    *w++ = char(0x80 | ((code >> 12) & 0x3F));
    *w++ = char(0x80 | ((code >> 6) & 0x3F));
    *w++ = char(0x80 | (code & 0x3F));
  }
  return w;
}

#if defined(__SSE2__)
// Bit i set where byte i of the sixteen at `p` ends or escapes a string, is a control
// character or is not ASCII.
unsigned specials16(const char* p) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hits = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('"')), _mm_cmpeq_epi8(x, _mm_set1_epi8('\\'))),
      _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(0x1F)), x));
  return unsigned(_mm_movemask_epi8(hits) | _mm_movemask_epi8(x));  // high bit: not ASCII
}
#endif

// The escapes of one letter, by that letter: what they stand for; 0 for anything else.
constexpr std::array<char, 256> kShortEscapes = [] {
  std::array<char, 256> table{};
  table['"'] = '"';
  table['\\'] = '\\';
  table['/'] = '/';
  table['b'] = '\b';
  table['f'] = '\f';
  table['n'] = '\n';
  table['r'] = '\r';
  table['t'] = '\t';
  return table;
}();

bool continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Decodes the escapes of a string the reader has validated into `w` (room for text.size()
// bytes: decoded text is never longer than its escaped form); returns the end.
char* decode(std::string_view text, char* w) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
#if defined(__SSE2__)
    if (end - p >= 16) {
      // The block is stored whole and the output advanced to its first backslash: no
      // search call per escape. The store stays inside the output, which is behind.
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w), x);
      const unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('\\'))));
      if (mask == 0) {
        p += 16;
        w += 16;
        continue;
      }
      const int run = __builtin_ctz(mask);
      p += run;
      w += run;
    } else
#endif
    {
      const char* slash = static_cast<const char*>(std::memchr(p, '\\', std::size_t(end - p)));
      if (slash == nullptr) slash = end;
      std::memcpy(w, p, std::size_t(slash - p));
      w += slash - p;
      if (slash == end) break;
      p = slash;
    }
    const char e = p[1];
    p += 2;
    if (e != 'u') {
      *w++ = kShortEscapes[static_cast<unsigned char>(e)];
      continue;
    }
    char32_t code = char32_t(hex4(p));
    p += 4;
    if (code >= 0xD800 && code <= 0xDBFF) {
      const char32_t low = char32_t(hex4(p + 2));
      p += 6;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    w = appendUtf8(w, code);
  }
  return w;
}

void decodeInto(std::string_view text, std::string& out) {
  out.resize(text.size());
  out.resize(std::size_t(decode(text, out.data()) - out.data()));
}

std::string unescape(std::string_view text) {
  std::string out;
  decodeInto(text, out);
  return out;
}

bool plainByte(unsigned char c) {
  return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

}  // namespace

Reader::Reader(std::string_view text, std::size_t maxBytes, int maxDepth)
    : begin_(text.data()), at_(text.data()), end_(text.data() + text.size()), maxDepth_(maxDepth) {
  if (text.size() > maxBytes) {
    fail();
    return;
  }
  // A byte order mark before the value is skipped, as the document parser does.
  if (text.size() >= 3 && std::memcmp(at_, "\xEF\xBB\xBF", 3) == 0) at_ += 3;
}

bool Reader::fail() {
  failed_ = true;
  at_ = end_;
  return false;
}

void Reader::skipBlankRun() {
  while (at_ < end_ && static_cast<unsigned char>(*at_) <= ' ' && isBlank(*at_)) ++at_;
}

Type Reader::peek() {
  if (failed_) return Type::none;
  skipBlanks();
  if (at_ == end_) return Type::none;
  switch (*at_) {
    case '{': return Type::object;
    case '[': return Type::array;
    case '"': return Type::string;
    case 't':
    case 'f': return Type::boolean;
    case 'n': return Type::null;
    default: return *at_ == '-' || isDigit(*at_) ? Type::number : Type::none;
  }
}

bool Reader::open(char bracket) {
  if (failed_) return false;
  skipBlanks();
  if (at_ == end_ || *at_ != bracket) return fail();
  if (++depth_ > maxDepth_) return fail();
  ++at_;
  first_ = true;
  return true;
}

bool Reader::beginObject() {
  return open('{');
}

bool Reader::beginArray() {
  return open('[');
}

bool Reader::nextItem(char closing) {
  if (failed_) return false;
  skipBlanks();
  if (at_ == end_) return fail();
  if (*at_ == closing) {
    // A comma right before the bracket was refused below, so this ends a proper container.
    ++at_;
    --depth_;
    first_ = false;
    return false;
  }
  if (!first_) {
    if (*at_ != ',') return fail();
    ++at_;
    skipBlanks();
    if (at_ == end_ || *at_ == closing || *at_ == ',') return fail();
  }
  first_ = false;
  return true;
}

bool Reader::nextMember(std::string_view& key) {
  if (!nextItem('}')) return false;
  Raw name;
  if (*at_ != '"' || !readString(name)) return fail();
  if (name.escaped) {
    decodeInto(name.text, key_);
    key = key_;
  } else {
    key = name.text;
  }
  skipBlanks();
  if (at_ == end_ || *at_ != ':') return fail();
  ++at_;
  return true;
}

bool Reader::nextElement() {
  return nextItem(']');
}

bool Reader::read(Raw& out) {
  out = Raw{};
  switch (peek()) {
    case Type::string: return readString(out);
    case Type::number: return readNumber(out);
    case Type::boolean: return *at_ == 't' ? readLiteral("true", Type::boolean, out)
                                           : readLiteral("false", Type::boolean, out);
    case Type::null: return readLiteral("null", Type::null, out);
    case Type::object:
    case Type::array: return readContainer(out);
    case Type::none: break;
  }
  return fail();
}

// The byte at `q` inside a string is special (not the closing quote): a control character,
// an escape or the start of a multi-byte sequence. Returns where the text goes on, or
// nullptr when the byte is not allowed there.
const char* Reader::stepSpecial(const char* q, bool& escaped) const {
  const unsigned char c = static_cast<unsigned char>(*q);
  if (c < 0x20) return nullptr;  // control characters must be escaped
  if (c == '\\') {
    escaped = true;
    if (end_ - q < 2) return nullptr;
    const char e = q[1];
    if (e == 'u') {
      if (end_ - q < 6) return nullptr;
      const int code = hex4(q + 2);
      if (code < 0 || (code >= 0xDC00 && code <= 0xDFFF)) return nullptr;
      q += 6;
      if (code >= 0xD800 && code <= 0xDBFF) {
        // A high surrogate stands only before a low one.
        if (end_ - q < 6 || q[0] != '\\' || q[1] != 'u') return nullptr;
        const int low = hex4(q + 2);
        if (low < 0xDC00 || low > 0xDFFF) return nullptr;
        q += 6;
      }
      return q;
    }
    switch (e) {
      case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': return q + 2;
      default: return nullptr;
    }
  }
  if (c < 0x80) return q + 1;
  const int length = utf8Length(reinterpret_cast<const unsigned char*>(q),
                                reinterpret_cast<const unsigned char*>(end_));
  return length == 0 ? nullptr : q + length;
}

bool Reader::readString(Raw& out) {
  const char* const start = ++at_;  // past the opening quote
  const char* p = start;
  bool escaped = false;
  bool ascii = true;
  const auto close = [&](const char* quote) {
    out.type = Type::string;
    out.text = std::string_view(start, std::size_t(quote - start));
    out.escaped = escaped;
    out.ascii = ascii;
    at_ = quote + 1;
    return true;
  };
  for (;;) {
#if defined(__SSE2__)
    if (end_ - p >= 16) {
      // The special bytes of sixteen are walked one after another, so text dense with
      // escapes (data sent double-encoded) is not searched again after each of them.
      const char* const block = p;
      unsigned mask = specials16(block);
      p = block + 16;
      while (mask != 0) {
        const char* q = block + __builtin_ctz(mask);
        if (*q == '"') return close(q);
        // The common cases here, the rest in stepSpecial.
        if (*q == '\\' && end_ - q >= 2 && kShortEscapes[static_cast<unsigned char>(q[1])] != 0) {
          escaped = true;
          q += 2;
        } else if (const auto c = static_cast<unsigned char>(*q);
                   c >= 0xE1 && c <= 0xEF && c != 0xED && end_ - q >= 3 && continuation(q[1]) &&
                   continuation(q[2])) {
          q += 3;  // three bytes, no surrogate or overlong form possible from these leads
          ascii = false;
        } else {
          ascii = ascii && static_cast<unsigned char>(*q) < 0x80;
          q = stepSpecial(q, escaped);
          if (q == nullptr) return fail();
        }
        if (q >= p) {
          p = q;
          break;
        }
        mask &= ~0u << (q - block);
      }
      continue;
    }
#endif
    while (p < end_ && plainByte(static_cast<unsigned char>(*p))) ++p;
    if (p == end_) return fail();
    if (*p == '"') return close(p);
    ascii = ascii && static_cast<unsigned char>(*p) < 0x80;
    p = stepSpecial(p, escaped);
    if (p == nullptr) return fail();
  }
}

bool Reader::readNumber(Raw& out) {
  const char* start = at_;
  if (*at_ == '-') ++at_;
  if (at_ == end_) return fail();
  if (*at_ == '0') {
    ++at_;
  } else if (isDigit(*at_)) {
    while (at_ < end_ && isDigit(*at_)) ++at_;
  } else {
    return fail();
  }
  if (at_ < end_ && *at_ == '.') {
    ++at_;
    if (at_ == end_ || !isDigit(*at_)) return fail();
    while (at_ < end_ && isDigit(*at_)) ++at_;
  }
  if (at_ < end_ && (*at_ == 'e' || *at_ == 'E')) {
    ++at_;
    if (at_ < end_ && (*at_ == '+' || *at_ == '-')) ++at_;
    if (at_ == end_ || !isDigit(*at_)) return fail();
    while (at_ < end_ && isDigit(*at_)) ++at_;
  }
  out.type = Type::number;
  out.text = std::string_view(start, std::size_t(at_ - start));
  return true;
}

bool Reader::readLiteral(std::string_view word, Type type, Raw& out) {
  if (std::size_t(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word) {
    return fail();
  }
  out.type = type;
  out.text = std::string_view(at_, word.size());
  at_ += word.size();
  return true;
}

bool Reader::readContainer(Raw& out) {
  const char* start = at_;
  const Type type = *at_ == '{' ? Type::object : Type::array;
  if (type == Type::object) {
    if (!beginObject()) return false;
    std::string_view key;
    while (nextMember(key)) {
      if (!skip()) return false;
    }
  } else {
    if (!beginArray()) return false;
    while (nextElement()) {
      if (!skip()) return false;
    }
  }
  if (failed_) return false;
  out.type = type;
  out.text = std::string_view(start, std::size_t(at_ - start));
  return true;
}

bool Reader::finish() {
  if (failed_) return false;
  skipBlanks();
  // The document parser takes a NUL byte for the end of the text; what follows still
  // counts for the depth limit.
  if (at_ != end_ && !(*at_ == '\0' && boundedjson::withinDepth(
                                           std::string_view(at_, std::size_t(end_ - at_)),
                                           maxDepth_))) {
    return fail();
  }
  at_ = end_;
  return depth_ == 0;
}

QString Reader::toQString(const Raw& raw) {
  if (!raw.escaped) {
    // ASCII is its own Latin-1, which converts faster.
    return raw.ascii ? QString::fromLatin1(raw.text.data(), qsizetype(raw.text.size()))
                     : QString::fromUtf8(raw.text.data(), qsizetype(raw.text.size()));
  }
  // Short texts are decoded on the stack: one allocation, the QString's own.
  char local[256];
  if (raw.text.size() <= sizeof local) {
    const char* end = decode(raw.text, local);
    return QString::fromUtf8(local, qsizetype(end - local));
  }
  const std::string text = unescape(raw.text);
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void Reader::toUtf8(const Raw& raw, std::string& out) {
  if (raw.escaped) {
    decodeInto(raw.text, out);
  } else {
    out.assign(raw.text);
  }
}

std::string Reader::toUtf8(const Raw& raw) {
  return raw.escaped ? unescape(raw.text) : std::string(raw.text);
}

}  // namespace qorvel::jsonreader
