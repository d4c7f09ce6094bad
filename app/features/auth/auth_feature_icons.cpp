/*
 * Paints the introduction panel's outline icons into a transparent pixmap of size×size logical
 * pixels at the given device pixel ratio. Each shape is drawn with a 2-unit, round-capped pen on a
 * 24-unit grid scaled to the requested size.
 */
#include "features/auth/auth_feature_icons.h"

#include <QPainter>

namespace qorvel {

QPixmap authFeatureIcon(AuthFeatureIcon kind, int size, const QColor& color, qreal dpr) {
  // The physical size is size × dpr; for example, 18 at a ratio of 2.0 gives 36×36.
  QPixmap pixmap(QSize(size, size) * dpr);
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 24.0, size / 24.0);  // drawn on a 24-unit grid
  p.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  switch (kind) {
    case AuthFeatureIcon::soundWave: {
      // Six vertical bars of these heights, 3 units apart from x = 4.5 to 19.5, each centred on y
      // = 12.
      const qreal heights[] = {6, 12, 18, 10, 14, 6};
      for (int i = 0; i < 6; ++i) {
        const qreal x = 4.5 + i * 3.0;
        p.drawLine(QPointF(x, 12 - heights[i] / 2), QPointF(x, 12 + heights[i] / 2));
      }
      break;
    }
    case AuthFeatureIcon::screenShare:
      p.drawRoundedRect(QRectF(3, 4.5, 18, 12.5), 2, 2);
      p.drawLine(QPointF(8, 20.5), QPointF(16, 20.5));
      // An upward arrow inside the screen outline, with its tip at (12, 8).
      p.drawLine(QPointF(12, 14), QPointF(12, 8));
      p.drawLine(QPointF(9.5, 10.5), QPointF(12, 8));
      p.drawLine(QPointF(14.5, 10.5), QPointF(12, 8));
      break;
    case AuthFeatureIcon::lock:
      p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2.5, 2.5);
      // Arc angles are in sixteenths of a degree, so 0 to 180·16 draws the upper half, the
      // shackle.
      p.drawArc(QRectF(8, 4, 8, 10), 0, 180 * 16);
      p.drawLine(QPointF(8, 9), QPointF(8, 10.5));
      p.drawLine(QPointF(16, 9), QPointF(16, 10.5));
      break;
  }
  return pixmap;
}

}  // namespace qorvel
