/*
 * Keeps a one-line QTextLayout: setText and setFont mark it stale, and _layOut builds the line
 * lazily on the first size or draw call. draw places the line using the measured size. The layout
 * and its flag are mutable so that these const methods can build it.
 */
#include "design_system/widgets/text_line.h"

#include <QPainter>
#include <QTextLine>
#include <QTextOption>

namespace qorvel {

namespace {

// drawText's "no wrapping" line width.
constexpr qreal kUnwrapped = 0x01000000;

}  // namespace

TextLine::TextLine(const QString& text, const QFont& font) : text_(text) {
  layout_.setText(text_);
  layout_.setFont(font);
  QTextOption option;
  // The base direction is fixed to left to right instead of being taken from the text.
  option.setTextDirection(Qt::LeftToRight);
  layout_.setTextOption(option);
}

void TextLine::setText(const QString& text) {
  // The same text keeps the existing layout.
  if (text == text_) return;
  text_ = text;
  layout_.setText(text_);
  laidOut_ = false;
}

void TextLine::setFont(const QFont& font) {
  // A font change always invalidates the layout, without comparing it to the old font.
  layout_.setFont(font);
  laidOut_ = false;
}

void TextLine::_layOut() const {
  if (laidOut_) return;
  layout_.beginLayout();
  QTextLine line = layout_.createLine();
  // An oversized width keeps the whole text on a single line.
  if (line.isValid()) line.setLineWidth(kUnwrapped);
  layout_.endLayout();
  laidOut_ = true;
}

QSizeF TextLine::size() const {
  // Empty text measures 0 by 0 without laying anything out.
  if (text_.isEmpty()) return {0, 0};
  _layOut();
  if (layout_.lineCount() == 0) return {0, 0};
  const QTextLine line = layout_.lineAt(0);
  return {line.naturalTextWidth(), line.ascent() + line.descent()};
}

void TextLine::draw(QPainter& painter, const QRectF& rect, Qt::Alignment alignment) const {
  if (text_.isEmpty()) return;
  // size also lays the text out, so the line read after it comes from the current layout.
  const QSizeF textSize = size();
  const QTextLine line = layout_.lineAt(0);
  qreal x = 0;
  qreal y = 0;
  if (alignment & Qt::AlignRight) {
    // Example: rect width 100 and advance 40 give x = 60 for right alignment and x = 30 for
    // centred.
    x = rect.width() - line.horizontalAdvance();
  } else if (alignment & Qt::AlignHCenter) {
    x = (rect.width() - line.horizontalAdvance()) / 2;
  }
  if (alignment & Qt::AlignBottom) {
    y = rect.height() - textSize.height();
  } else if (alignment & Qt::AlignVCenter) {
    y = (rect.height() - textSize.height()) / 2;
  }
  const QPointF at(rect.x() + x, rect.y() + y);
  // The painter is saved and clipped only when the text overflows rect, so text that fits is
  // spared the save and restore.
  const bool clipped = !rect.contains(QRectF(at, textSize));
  if (clipped) {
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
  }
  line.draw(&painter, at);
  if (clipped) painter.restore();
}

}  // namespace qorvel
