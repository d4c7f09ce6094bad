#pragma once

#include <QFont>
#include <QSizeF>
#include <QTextLayout>

class QPainter;
class QRectF;

namespace qorvel {

// One line of plain text, laid out once, measured as QFontMetrics measures it and drawn where
// QPainter::drawText(rect, flags, text) puts a single line. For widgets that draw the same text
// at every paint: drawText lays it out again each time, and asks the font's general metrics
// (for an all-Chinese text, a second look-up of the font).
class TextLine {
 public:
  TextLine(const QString& text, const QFont& font);

  void setText(const QString& text);
  void setFont(const QFont& font);
  const QString& text() const { return text_; }

  // The text's natural width and the line's ascent plus descent.
  QSizeF size() const;
  // Aligned in rect like drawText, and clipped to it when it does not fit.
  void draw(QPainter& painter, const QRectF& rect, Qt::Alignment alignment) const;

 private:
  void _layOut() const;

  QString text_;
  mutable QTextLayout layout_;
  mutable bool laidOut_ = false;
};

}  // namespace qorvel
