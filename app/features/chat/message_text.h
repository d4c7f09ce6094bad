#pragma once

#include <QString>
#include <QStringView>

namespace qorvel {

// A message body as the list shows it: its lines isolated one by one (see outside_text.h)
// and, past a bound no sent message reaches (the server takes 2,000 characters) or past
// a number of lines that would make one row taller than a screen, cut; the row then says
// so. The whole body stays in the message (copying takes it).
struct ShownBody {
  static constexpr int kMaxChars = 2000;
  static constexpr int kMaxLines = 60;

  QString text;
  bool cut = false;
};
ShownBody shownBody(QStringView body);

// The start of a text that is shown in a line or two only (quotes, results, banners):
// enough for any width, cut between characters.
QStringView previewPart(QStringView text);

// What a cut row says under its body.
QString bodyCutNote();

}  // namespace qorvel
