#include "base/logging/log_line.h"

#include <QRegularExpression>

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

// Replaces the value after each match of `keyed` (group 1: key and separator, group 2: an
// opening quote if any).
QString redactValues(const QString& text, const QRegularExpression& keyed, BareValue bare) {
  QString out;
  qsizetype copied = 0;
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
    if (end == start || end <= copied) continue;  // none, or inside a value already redacted
    if (start < copied) {
      // A key inside a redacted value (one that an earlier key took as its value) still
      // has its own value: the redaction runs on to that value's end.
      copied = end;
      continue;
    }
    out += QStringView(text).mid(copied, start - copied);
    out += kRedacted;
    copied = end;
  }
  if (copied == 0) return text;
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

QString scrubSecrets(QString text) {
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
  text = redactValues(text, header, BareValue::Header);
  text = redactValues(text, cookie, BareValue::Line);
  text = redactValues(text, keyed, BareValue::Word);
  text.replace(userinfo, QStringLiteral("\\1") + kRedacted);
  text.replace(bearer, QStringLiteral("\\1") + kRedacted);
  text.replace(jwt, kRedacted);
  return text;
}

}  // namespace qorvel
