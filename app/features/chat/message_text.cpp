/*
 * Bounds message text for display: shownBody cuts a body by code units, then by line breaks, and
 * isolates its lines, while previewPart takes a short start. Both cut through cutAt, which never
 * splits a surrogate pair.
 */
#include "features/chat/message_text.h"

#include "design_system/widgets/outside_text.h"

namespace qorvel {

namespace {

constexpr qsizetype kPreviewChars = 500;

// At most `count` code units, not splitting a surrogate pair.
qsizetype cutAt(QStringView text, qsizetype count) {
  if (count >= text.size()) return text.size();
  if (count > 0 && text[count - 1].isHighSurrogate()) --count;
  return count;
}

bool isBreak(QChar c) {
  const char16_t u = c.unicode();
  return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029;
}

}  // namespace

ShownBody shownBody(QStringView body) {
  qsizetype end = cutAt(body, ShownBody::kMaxChars);
  int lines = 1;
  for (qsizetype i = 0; i < end; ++i) {
    if (!isBreak(body[i])) continue;
    if (body[i] == u'\r' && i + 1 < body.size() && body[i + 1] == u'\n') ++i;
    if (++lines > ShownBody::kMaxLines) {
      // With kMaxLines at 60, the 60th break ends the text. A CRLF counts as one break, and the
      // cut then lands before its CR.
      end = body[i] == u'\n' && i > 0 && body[i - 1] == u'\r' ? i - 1 : i;
      break;
    }
  }
  ShownBody shown;
  shown.cut = end < body.size();
  shown.text = isolatedLines(body.left(end));
  return shown;
}

QStringView previewPart(QStringView text) {
  return text.left(cutAt(text, kPreviewChars));
}

QString bodyCutNote() {
  return QStringLiteral("消息过长，仅显示前面部分");
}

}  // namespace qorvel
