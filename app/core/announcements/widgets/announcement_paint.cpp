#include "core/announcements/widgets/announcement_paint.h"

#include <QPainter>
#include <QPainterPath>

namespace qorvel {

QFont announcementMonoFont(int pixelSize, int weight, qreal letterSpacing) {
  QFont font;
  font.setFamilies({QStringLiteral("JetBrains Mono"), QStringLiteral("Cascadia Mono"),
                    QStringLiteral("Consolas"), QStringLiteral("monospace"),
                    QStringLiteral("WenQuanYi Micro Hei Mono")});
  font.setStyleHint(QFont::Monospace);
  font.setPixelSize(pixelSize);
  font.setWeight(QFont::Weight(weight));
  font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return font;
}

QColor withAlpha(QColor color, qreal alpha) {
  color.setAlphaF(float(alpha));
  return color;
}

void paintAnnouncementGlyph(QPainter& painter, AnnouncementGlyph glyph, const QRectF& box,
                            const QColor& color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Glyphs are designed on a 24-unit grid.
  painter.translate(box.topLeft());
  painter.scale(box.width() / 24.0, box.height() / 24.0);
  QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const auto dot = [&](QPointF at) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(at, 1.3, 1.3);
    painter.restore();
  };
  switch (glyph) {
    case AnnouncementGlyph::info:
      painter.drawEllipse(QPointF(12, 12), 9, 9);
      painter.drawLine(QPointF(12, 11), QPointF(12, 16.5));
      dot(QPointF(12, 7.8));
      break;
    case AnnouncementGlyph::error:
      painter.drawEllipse(QPointF(12, 12), 9, 9);
      painter.drawLine(QPointF(12, 7.5), QPointF(12, 13));
      dot(QPointF(12, 16.3));
      break;
    case AnnouncementGlyph::warning: {
      QPainterPath triangle;
      triangle.moveTo(12, 3.5);
      triangle.lineTo(21.5, 20);
      triangle.lineTo(2.5, 20);
      triangle.closeSubpath();
      painter.drawPath(triangle);
      painter.drawLine(QPointF(12, 9.5), QPointF(12, 14));
      dot(QPointF(12, 17));
      break;
    }
    case AnnouncementGlyph::close:
      painter.drawLine(QPointF(6.5, 6.5), QPointF(17.5, 17.5));
      painter.drawLine(QPointF(17.5, 6.5), QPointF(6.5, 17.5));
      break;
    case AnnouncementGlyph::update: {
      // A circular arrow around a downward arrow.
      painter.drawArc(QRectF(3, 3, 18, 18), 100 * 16, 290 * 16);
      QPainterPath head;
      head.moveTo(10.3, 0.9);
      head.lineTo(13.4, 3.2);
      head.lineTo(10.6, 5.9);
      painter.drawPath(head);
      painter.drawLine(QPointF(12, 8), QPointF(12, 15.5));
      painter.drawLine(QPointF(8.8, 12.5), QPointF(12, 15.7));
      painter.drawLine(QPointF(15.2, 12.5), QPointF(12, 15.7));
      break;
    }
    case AnnouncementGlyph::download:
      painter.drawLine(QPointF(12, 4), QPointF(12, 15));
      painter.drawLine(QPointF(7.5, 10.5), QPointF(12, 15));
      painter.drawLine(QPointF(16.5, 10.5), QPointF(12, 15));
      painter.drawLine(QPointF(5, 19.5), QPointF(19, 19.5));
      break;
  }
  painter.restore();
}

}  // namespace qorvel
