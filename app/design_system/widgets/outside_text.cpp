/*
 * Wraps text from other people in first-strong isolate controls. appendIsolated copies one run
 * between FSI and PDI and counts the isolates the run opens itself. forEachLine splits on LF, CR,
 * CR LF, U+2028 and U+2029 and hands each line to a callback, with a flag saying more lines
 * follow; the public functions use that flag to join the lines.
 */
#include "design_system/widgets/outside_text.h"

namespace qorvel {

namespace {

constexpr char16_t kLri = 0x2066;
constexpr char16_t kRli = 0x2067;
constexpr char16_t kFsi = 0x2068;
constexpr char16_t kPdi = 0x2069;

void appendIsolated(QString& out, QStringView text) {
  out.append(QChar(kFsi));
  // Counts the isolates opened inside the text that are not yet ended; each one still open at the
  // end gets its own PDI before the closing one.
  int open = 0;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == kLri || u == kRli || u == kFsi) {
      ++open;
    } else if (u == kPdi) {
      // It would end our run instead of one of its own.
      if (open == 0) continue;
      --open;
    }
    out.append(c);
  }
  // Example: "a FSI b" becomes FSI a FSI b PDI PDI.
  for (; open > 0; --open) out.append(QChar(kPdi));
  out.append(QChar(kPdi));
}

template <typename Line>
void forEachLine(QStringView text, Line&& line) {
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    if (u != u'\n' && u != u'\r' && u != 0x2028 && u != 0x2029) continue;
    line(text.mid(start, i - start), true);
    // A CR LF pair is one break: the LF is skipped along with the CR.
    if (u == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  // The last piece is always reported, even when empty: "a\n" gives "a" with more set, then ""
  // with more clear.
  line(text.mid(start), false);
}

}  // namespace

QString isolatedText(QStringView text) {
  QString out;
  out.reserve(text.size() + 2);
  appendIsolated(out, text);
  return out;
}

QString isolatedLines(QStringView text) {
  QString out;
  out.reserve(text.size() + 2);
  forEachLine(text, [&](QStringView line, bool more) {
    appendIsolated(out, line);
    if (more) out.append(QChar::LineSeparator);
  });
  return out;
}

QString isolatedOneLine(QStringView text) {
  // Each line ends its own controls, as it does where the lines are drawn apart.
  QString joined;
  int lines = 0;
  forEachLine(text, [&](QStringView line, bool more) {
    appendIsolated(joined, line);
    if (more) joined.append(QLatin1Char(' '));
    ++lines;
  });
  // A single line is already one isolate and is returned as it is; with more lines the joined runs
  // are wrapped once more, e.g. "a\nb" becomes FSI FSI a PDI space FSI b PDI PDI.
  return lines == 1 ? joined : QChar(kFsi) + joined + QChar(kPdi);
}

}  // namespace qorvel
