/*
 * Creates a plain-text QLabel tagged with textStyle and tone properties for style sheet selectors
 * to match.
 */
#include "design_system/widgets/styled_label.h"

#include <QLabel>

namespace qorvel {

QLabel* styledLabel(const QString& text, const char* style, const char* tone, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setProperty("textStyle", QString::fromLatin1(style));
  // With a null tone the property is never set, so tone selectors do not match.
  if (tone != nullptr) label->setProperty("tone", QString::fromLatin1(tone));
  return label;
}

}  // namespace qorvel
