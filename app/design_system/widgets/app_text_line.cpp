/*
 * Wraps a TextLine, which the widget asks for its text, size and drawing. The widget adds the
 * contents margins, the alignment and a theme colour, and keeps its accessible name equal to the
 * text.
 */
#include "design_system/widgets/app_text_line.h"

#include "design_system/widgets/static_text_accessibility.h"

#include <QEvent>
#include <QPainter>

namespace qorvel {

AppTextLine::AppTextLine(const QString& text, const QFont& font, QWidget* parent)
    : QWidget(parent), line_(text, font) {
  registerStaticTextAccessibility();
  setFont(font);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  setAccessibleName(text);
}

void AppTextLine::setText(const QString& text) {
  // Setting the same text again skips the relayout and repaint.
  if (text == line_.text()) return;
  line_.setText(text);
  setAccessibleName(text);
  updateGeometry();
  update();
}

void AppTextLine::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

void AppTextLine::setColor(QColor ElementColors::*role) {
  color_ = role;
  update();
}

QSize AppTextLine::sizeHint() const {
  const QMargins margins = contentsMargins();
  const QSize extra(margins.left() + margins.right(), margins.top() + margins.bottom());
  // An empty label keeps the height of a line.
  if (line_.text().isEmpty()) return QSize(0, fontMetrics().height()) + extra;
  const QSizeF size = line_.size();
  // Rounding up keeps a fractional width or height from clipping the last pixel.
  return QSize(qCeil(size.width()), qCeil(size.height())) + extra;
}

void AppTextLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(elementColors(this).*color_);
  line_.draw(painter, QRectF(contentsRect()), alignment_);
}

void AppTextLine::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    // The TextLine is given the new font and the geometry is refreshed, since the size hint comes
    // from it.
    line_.setFont(font());
    updateGeometry();
  }
  QWidget::changeEvent(event);
}

}  // namespace qorvel
