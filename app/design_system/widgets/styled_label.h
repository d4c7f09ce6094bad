#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace qorvel {

// A label in one of the style sheet's text styles ("titleMedium", "bodySmall", ...) and,
// unless null, a tone ("muted", "error", ...). Plain text: names and codes from the server
// never turn into markup.
QLabel* styledLabel(const QString& text, const char* style, const char* tone, QWidget* parent);

}  // namespace qorvel
