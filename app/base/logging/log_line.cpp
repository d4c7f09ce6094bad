#include "base/logging/log_line.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace qorvel {

QByteArray formatLogLine(const QDateTime& localTime, const QString& text) {
  const QString stamp = localTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  return (stamp + QLatin1Char(' ') + scrubSecrets(text) + QLatin1Char('\n')).toUtf8();
}

namespace {

const QString kRedacted = QStringLiteral("[redacted]");

enum class BareValue {
  Word,      // up to a blank or a separator of queries, JSON and headers
  Header,    // the rest of the header, up to ";" or ","
  Line,      // the rest of the line (a cookie header lists several values)
};

bool endsBareValue(QChar c, BareValue kind) {
  if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) return true;
  switch (kind) {
    case BareValue::Word:
      return c.isSpace() || QStringLiteral("&,;}]").contains(c);
    case BareValue::Header:
      return QStringLiteral(",;}").contains(c);
    case BareValue::Line:
      return false;
  }
  return true;
}

// End of a quoted value opened by `quote` (", ', \" or %22 in a nested text): its closing
// quote. Escaped quotes inside are skipped, so a token holding a quote goes whole.
qsizetype quotedValueEnd(const QString& text, qsizetype i, const QString& quote) {
  const qsizetype n = text.size();
  if (quote.compare(QLatin1String("%22"), Qt::CaseInsensitive) == 0) {
    const qsizetype end = text.indexOf(quote, i, Qt::CaseInsensitive);
    return end < 0 ? n : end;
  }
  const QChar mark = quote.back();
  const qsizetype escapesOfQuote = quote.size() - 1;
  while (i < n) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) return i;
    qsizetype run = 0;
    while (i + run < n && text.at(i + run) == QLatin1Char('\\')) ++run;
    if (i + run < n && text.at(i + run) == mark) {
      if (run == escapesOfQuote) return i;
      i += run + 1;
    } else {
      i += run > 0 ? run : 1;
    }
  }
  return n;
}

// A stretch of the text to redact: [start, end).
struct Span {
  qsizetype start;
  qsizetype end;
};

// The value after each match of `keyed` (group 1: key and separator, group 2: an opening
// quote if any).
void addValues(const QString& text, const QRegularExpression& keyed, BareValue bare,
               std::vector<Span>& spans) {
  auto it = keyed.globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    const qsizetype start = m.capturedEnd();
    const QString quote = m.captured(2);
    qsizetype end = start;
    if (!quote.isEmpty()) {
      end = quotedValueEnd(text, start, quote);
    } else {
      while (end < text.size() && !endsBareValue(text.at(end), bare)) ++end;
    }
    if (end > start) spans.push_back({start, end});
  }
}

// Each match of `pattern` after its group `kept` (0: the whole match).
void addMatches(const QString& text, const QRegularExpression& pattern, int kept,
                std::vector<Span>& spans) {
  auto it = pattern.globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    const qsizetype start = kept == 0 ? m.capturedStart() : m.capturedEnd(kept);
    if (m.capturedEnd() > start) spans.push_back({start, m.capturedEnd()});
  }
}

// Every span, overlapping ones joined, replaced by one mark. A key inside another key's
// value still has its own value found, since all patterns read the original text.
QString redact(const QString& text, std::vector<Span> spans) {
  if (spans.empty()) return text;
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.start < b.start; });
  QString out;
  qsizetype copied = 0;
  for (std::size_t i = 0; i < spans.size();) {
    const qsizetype start = spans[i].start;
    qsizetype end = spans[i].end;
    for (++i; i < spans.size() && spans[i].start <= end; ++i) end = std::max(end, spans[i].end);
    out += QStringView(text).mid(copied, start - copied);
    out += kRedacted;
    copied = end;
  }
  out += QStringView(text).mid(copied);
  return out;
}

// Key, an optional closing quote (plain, escaped or percent-encoded), ":" or "=" (also
// encoded), then the value's opening quote if it has one; all on one line, so that a key
// ending a line never takes the next line's first word (maybe a key) as its value.
QString keyedPattern(const char* keys) {
  return QStringLiteral(R"(((?:%1)(?:\\*["']|%22)?\h*(?:[:=]|%3A|%3D)\h*)(\\*["']|%22)?)")
      .arg(QLatin1String(keys));
}

}  // namespace

QString scrubSecrets(const QString& text) {
  using RE = QRegularExpression;
  constexpr auto kNoCase = RE::CaseInsensitiveOption;
  // "Authorization: Bearer x", "authorization=Basic x", "\"Authorization\": \"x\"".
  static const RE header(keyedPattern(R"(\b(?:proxy-)?authorization)"), kNoCase);
  // Cookie and Set-Cookie headers: every value on the line.
  static const RE cookie(keyedPattern(R"(\b(?:set-)?cookie)"), kNoCase);
  // token=x, "password": "x", access_token, accessToken, password_confirmation, api_key, apiKey.
  static const RE keyed(
      keyedPattern(R"([\w-]*?(?:token|password|passwd|secret|api[_-]?key)(?:[_-]?confirmation)?)"),
      kNoCase);
  // user:password@host in an address.
  static const RE userinfo(QStringLiteral(R"((\b[a-z][a-z0-9+.-]*://[^\s/?#:@]*:)[^\s/?#]*(?=@))"),
                           kNoCase);
  // A bearer credential anywhere else in free text.
  static const RE bearer(QStringLiteral(R"(\b(bearer\s+)(?:\\.|[^\s"',;}\\])+)"), kNoCase);
  // A bare JWT: three base64url parts, the header starting {" encoded.
  static const RE jwt(
      QStringLiteral(R"((?<![A-Za-z0-9_-])eyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*)"));
  // Each pattern runs only on a text that holds its literal part, so most lines run none and
  // a pattern is compiled at the first line that may need it, not at the first line logged.
  // Qt's case folding takes the same letters for these as the patterns' (K and the Kelvin sign,
  // s and the long s).
  const auto has = [&text](const char* word) {
    return text.contains(QLatin1StringView(word), Qt::CaseInsensitive);
  };
  std::vector<Span> spans;
  if (has("authorization")) addValues(text, header, BareValue::Header, spans);
  if (has("cookie")) addValues(text, cookie, BareValue::Line, spans);
  if (has("token") || has("passw") || has("secret") || has("key"))
    addValues(text, keyed, BareValue::Word, spans);
  if (text.contains(QLatin1StringView("://")) && text.contains(QLatin1Char('@')))
    addMatches(text, userinfo, 1, spans);
  if (has("bearer")) addMatches(text, bearer, 1, spans);
  if (text.contains(QLatin1StringView("eyJ"))) addMatches(text, jwt, 0, spans);
  return redact(text, std::move(spans));
}

}  // namespace qorvel
