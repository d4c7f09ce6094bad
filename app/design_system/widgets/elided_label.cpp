/*
 * Keeps the full text and shows it cut with an ellipsis to the current width, cutting again after
 * every resize and font change.
 */
#include "design_system/widgets/elided_label.h"

#include <QEvent>
#include <QFontMetrics>

namespace qorvel {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  // Ignored horizontally, so a layout can shrink the label below its full-text width.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text) {
  // The same non-empty text skips the work; an empty text always clears what is shown.
  if (full_ == text && !text.isEmpty()) return;
  full_ = text;
  elide();
  updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const { return {0, fontMetrics().height()}; }

QSize ElidedLabel::sizeHint() const {
  return {fontMetrics().horizontalAdvance(full_), fontMetrics().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) elide();
}

void ElidedLabel::elide() {
  const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, width());
  setText(shown);
  // The tooltip carries the full text only while the shown text is cut.
  setToolTip(shown == full_ ? QString() : full_);
}

}  // namespace qorvel
