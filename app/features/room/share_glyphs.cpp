/*
 * Paints the screen share's outline glyphs and the round button that shows them. paintShareGlyph
 * hands close, refresh and screen share to the shared app icons and draws the rest itself in
 * 24-unit grid coordinates, between beginIconGrid and a painter restore. ShareGlyphButton keeps a
 * glyph and a colour and calls paintShareGlyph from its paintEvent with a centred 20-unit box.
 */
#include "features/room/share_glyphs.h"

#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/icon_strokes.h"

#include <QPainter>
#include <QPainterPath>

namespace qorvel {

namespace {

void speaker(QPainter& p) {
  // The box and cone shared by all four speaker glyphs; each of them adds its waves or cross to
  // the right of x 12.
  p.drawPath(iconPolyline({{4, 9.5}, {7.5, 9.5}, {12, 5.5}, {12, 18.5}, {7.5, 14.5}, {4, 14.5}}, true));
}

void corners(QPainter& p, bool inward) {
  // Four L-shaped corners, pointing out (enter full screen) or in (leave it).
  if (inward) {
    p.drawPolyline(QPolygonF{{9, 4}, {9, 9}, {4, 9}});
    p.drawPolyline(QPolygonF{{15, 4}, {15, 9}, {20, 9}});
    p.drawPolyline(QPolygonF{{9, 20}, {9, 15}, {4, 15}});
    p.drawPolyline(QPolygonF{{15, 20}, {15, 15}, {20, 15}});
  } else {
    p.drawPolyline(QPolygonF{{4, 9}, {4, 4}, {9, 4}});
    p.drawPolyline(QPolygonF{{20, 9}, {20, 4}, {15, 4}});
    p.drawPolyline(QPolygonF{{4, 15}, {4, 20}, {9, 20}});
    p.drawPolyline(QPolygonF{{20, 15}, {20, 20}, {15, 20}});
  }
}

}  // namespace

void paintShareGlyph(QPainter& painter, ShareGlyph glyph, const QRectF& box, const QColor& color) {
  switch (glyph) {
    case ShareGlyph::close:
      paintAppIcon(painter, AppIconKind::close, box, color);
      return;
    case ShareGlyph::refresh:
      paintAppIcon(painter, AppIconKind::refresh, box, color);
      return;
    case ShareGlyph::screenShare:
      paintAppIcon(painter, AppIconKind::screenShare, box, color);
      return;
    default:
      break;
  }
  beginIconGrid(painter, box, color, 1.8);
  QPainter& p = painter;
  switch (glyph) {
    case ShareGlyph::monitor:
      p.drawRoundedRect(QRectF(3, 4, 18, 12.5), 2, 2);
      p.drawLine(QPointF(12, 16.5), QPointF(12, 20));
      p.drawLine(QPointF(8, 20), QPointF(16, 20));
      break;
    case ShareGlyph::window:
      p.drawRoundedRect(QRectF(3, 4.5, 18, 15), 2, 2);
      p.drawLine(QPointF(3, 8.5), QPointF(21, 8.5));
      p.drawPoint(QPointF(6, 6.5));
      p.drawPoint(QPointF(8.5, 6.5));
      break;
    case ShareGlyph::speakerLoud:
      speaker(p);
      // Qt arc angles are in sixteenths of a degree, so this runs from -60° through 120° to +60°:
      // a wave that opens to the right of the cone, the second one wider and taller.
      p.drawArc(QRectF(10, 8, 6, 8), -60 * 16, 120 * 16);
      p.drawArc(QRectF(9, 5, 11, 14), -60 * 16, 120 * 16);
      break;
    case ShareGlyph::speakerQuiet:
      speaker(p);
      p.drawArc(QRectF(10, 8, 6, 8), -60 * 16, 120 * 16);
      break;
    case ShareGlyph::speakerSilent:
      speaker(p);
      break;
    case ShareGlyph::speakerMuted:
      speaker(p);
      p.drawLine(QPointF(15, 9.5), QPointF(20, 14.5));
      p.drawLine(QPointF(20, 9.5), QPointF(15, 14.5));
      break;
    case ShareGlyph::fullscreen:
      corners(p, false);
      break;
    case ShareGlyph::fullscreenExit:
      corners(p, true);
      break;
    case ShareGlyph::pip:
      p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
      // The brush fills only the small inset window; it stays set until the restore below, which
      // pip reaches next.
      p.setBrush(color);
      p.drawRoundedRect(QRectF(12, 11.5, 6.5, 5), 1, 1);
      break;
    case ShareGlyph::expand:
      p.drawPolyline(QPolygonF{{14, 4}, {20, 4}, {20, 10}});
      p.drawLine(QPointF(20, 4), QPointF(13.5, 10.5));
      p.drawPolyline(QPolygonF{{10, 20}, {4, 20}, {4, 14}});
      p.drawLine(QPointF(4, 20), QPointF(10.5, 13.5));
      break;
    default:
      break;
  }
  // Only grid glyphs get here; the three app-icon glyphs returned above before any grid was begun.
  painter.restore();
}

ShareGlyphButton::ShareGlyphButton(ShareGlyph glyph, QString tooltip,
                                   std::function<void()> onPressed, QWidget* parent)
    : QToolButton(parent), glyph_(glyph), color_(Qt::white) {
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setCursor(Qt::PointingHandCursor);
  setAutoRaise(true);
  // The callback is moved into the lambda, and an empty one is skipped, so a button without an
  // action does nothing on click.
  connect(this, &QToolButton::clicked, this, [onPressed = std::move(onPressed)] {
    if (onPressed) onPressed();
  });
}

void ShareGlyphButton::setGlyph(ShareGlyph glyph) {
  if (glyph_ == glyph) return;
  glyph_ = glyph;
  update();
}

void ShareGlyphButton::setColor(const QColor& color) {
  color_ = color;
  update();
}

void ShareGlyphButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor ink = color_;
  // A disabled button draws its glyph at alpha 0.38 and gets no hover disc.
  if (!isEnabled()) ink.setAlphaF(0.38);
  if (isEnabled() && (underMouse() || isDown())) {
    QColor hover = color_;
    hover.setAlphaF(isDown() ? 0.2 : 0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(hover);
    // The disc is the colour at alpha 0.12 on hover and 0.2 while pressed, inset by 2 px, so a
    // 36×36 button gets a 32×32 circle.
    p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
  }
  const QRectF box(QPointF(0, 0), QSizeF(20, 20));
  // The glyph box stays 20×20 at any button size and is moved so its centre meets the widget's; at
  // 36×36 it spans 8 to 28 on both axes.
  paintShareGlyph(p, glyph_, box.translated(QRectF(rect()).center() - box.center()), ink);
}

}  // namespace qorvel
