/*
 * Wraps text with QTextLayout into at most maxLines lines. The same routine serves
 * height-for-width sizing and painting, so the measured lines are exactly the painted ones. The
 * colour comes from the callback at each paint.
 */
#include "features/announcements/painted_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace qorvel {

PaintedText::PaintedText(QFont font, std::function<QColor()> color, int maxLines, QWidget* parent)
    : QWidget(parent), font_(std::move(font)), color_(std::move(color)), maxLines_(maxLines) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void PaintedText::setText(const QString& text) {
  // Unchanged text skips the relayout and repaint.
  if (text == text_) return;
  text_ = text;
  // The height depends on the text, so the layout must ask again.
  updateGeometry();
  update();
}

void PaintedText::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

QStringList PaintedText::linesForWidth(int width) const {
  QStringList lines;
  // Empty text or a zero width gives no lines, and so a height of 0.
  if (text_.isEmpty() || width <= 0) return lines;
  const QFontMetrics metrics(font_);
  QTextLayout layout(text_, font_);
  QTextOption option;
  // Breaks at word boundaries where possible, inside a word otherwise.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    // With maxLines 2, the second line (index 1) takes the whole remainder, which is simplified to
    // a single line and then elided.
    if (lines.size() == maxLines_ - 1) {
      // The last allowed line takes the rest of the text, elided.
      QString rest = text_.mid(line.textStart()).simplified();
      lines << metrics.elidedText(rest, Qt::ElideRight, width);
      break;
    }
    // Trimmed so the spaces left at a wrap point take no room.
    lines << text_.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

int PaintedText::heightForWidth(int width) const {
  const qsizetype count = linesForWidth(width).size();
  // For example, two lines at a line spacing of 18 give 36.
  return int(count) * QFontMetrics(font_).lineSpacing();
}

QSize PaintedText::sizeHint() const {
  const QFontMetrics metrics(font_);
  const int natural = metrics.horizontalAdvance(text_) + 2;
  // The natural width plus 2 px of slack, capped at 520; the height follows at that width.
  return {std::min(natural, 520), heightForWidth(std::min(natural, 520))};
}

QSize PaintedText::minimumSizeHint() const {
  // At least 40 px wide and one line tall.
  return {40, QFontMetrics(font_).lineSpacing()};
}

void PaintedText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font_);
  painter.setPen(color_());
  const QFontMetrics metrics(font_);
  int y = 0;
  for (const QString& line : linesForWidth(width())) {
    painter.drawText(QRect(0, y, width(), metrics.lineSpacing()),
                     int(alignment_ | Qt::AlignVCenter), line);
    y += metrics.lineSpacing();
  }
}

}  // namespace qorvel
