#pragma once

#include <QString>
#include <QStringView>

namespace qorvel {

// Text that comes from other people (names, message bodies, channel and community names)
// drawn next to other text: each in a direction run of its own (first-strong isolate),
// so direction controls inside it reach nothing after it. A stray isolate end in the
// text is dropped and isolates it leaves open are closed first.
QString isolatedText(QStringView text);

// The same for each line of a text that may hold line breaks (LF, CR LF, CR, U+2028/9): the lines
// are isolated one by one and joined by line separators, where a text layout breaks.
QString isolatedLines(QStringView text);

// One line of such text: its lines isolated one by one, joined by spaces, and the whole
// isolated again.
QString isolatedOneLine(QStringView text);

}  // namespace qorvel
