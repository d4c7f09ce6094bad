/*
 * Draws the message-action and settings glyphs by switching on the icon kind and issuing lines,
 * arcs, rounded rectangles and paths in 24-unit grid coordinates, with a pen the caller has
 * already set. The colour argument is used only where a shape is filled or dotted rather than
 * stroked: the half-filled system-mode disc and the help icon's dot. Kinds not listed fall to the
 * default case and paint nothing.
 */
#include "design_system/widgets/app_icons_more.h"

#include "design_system/widgets/icon_strokes.h"

#include <QPainter>
#include <QPainterPath>

namespace qorvel {

void drawMoreIcon(QPainter& p, AppIconKind kind, const QColor& color) {
  switch (kind) {
    case AppIconKind::copy:
      p.drawRoundedRect(QRectF(8.5, 8.5, 11.5, 12.5), 2, 2);
      p.drawLine(QPointF(15.5, 4.5), QPointF(6.5, 4.5));
      p.drawLine(QPointF(4.5, 6.5), QPointF(4.5, 16.5));
      // A quarter arc of radius 2, from 90° to 180° in Qt's 1/16-degree units, runs from (6.5,
      // 4.5) to (4.5, 6.5) and so joins the ends of the back sheet's top and left edges into a
      // rounded corner.
      p.drawArc(QRectF(4.5, 4.5, 4, 4), 90 * 16, 90 * 16);
      break;
    case AppIconKind::edit:
      p.drawPath(iconPolyline({{4, 20}, {4.8, 16}, {15.5, 5.3}, {18.7, 8.5}, {8, 19.2}}, true));
      // This line runs parallel to the pencil's end edge from (15.5, 5.3) to (18.7, 8.5), both
      // stepping 3.2 in x and y, marking a band just below the end.
      p.drawLine(QPointF(13.3, 7.5), QPointF(16.5, 10.7));
      break;
    case AppIconKind::deleteOutline:
      p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
      p.drawLine(QPointF(9.5, 6.5), QPointF(10, 3.5));
      p.drawLine(QPointF(10, 3.5), QPointF(14, 3.5));
      p.drawLine(QPointF(14, 3.5), QPointF(14.5, 6.5));
      p.drawRoundedRect(QRectF(6, 6.5, 12, 14), 2, 2);
      p.drawLine(QPointF(10, 10.5), QPointF(10, 16.5));
      p.drawLine(QPointF(14, 10.5), QPointF(14, 16.5));
      break;
    case AppIconKind::flag:
      p.drawLine(QPointF(5.5, 3.5), QPointF(5.5, 21));
      p.drawPath(iconPolyline({{5.5, 4.5}, {18.5, 4.5}, {15.5, 9}, {18.5, 13.5}, {5.5, 13.5}}, false));
      break;
    // Subtracting a 14-unit circle set up and to the right from the 17-unit disc leaves a
    // crescent, drawn as one path so the pen strokes only its outline.
    case AppIconKind::darkMode: {
      QPainterPath moon;
      moon.addEllipse(QRectF(3.5, 3.5, 17, 17));
      QPainterPath bite;
      bite.addEllipse(QRectF(9, 0.5, 14, 14));
      p.drawPath(moon.subtracted(bite));
      break;
    }
    case AppIconKind::lightMode:
      p.drawEllipse(QRectF(8, 8, 8, 8));
      // Each ray is drawn straight up from the centre, from radius 7.5 to 9.5, then turned by 45°
      // steps. Save and restore undo the translate and rotate on every pass so the turns do not
      // add up. The sun disc has radius 4, leaving a 3.5-unit gap before each ray.
      for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(12, 12);
        p.rotate(45.0 * i);
        p.drawLine(QPointF(0, -7.5), QPointF(0, -9.5));
        p.restore();
      }
      break;
    case AppIconKind::systemMode: {
      p.drawEllipse(QRectF(3.5, 3.5, 17, 17));
      QPainterPath half;
      half.moveTo(12, 3.5);
      // Negative sweep runs clockwise from the top through the right to the bottom, and
      // closeSubpath adds the diameter back up, giving the right half of the disc.
      half.arcTo(QRectF(3.5, 3.5, 17, 17), 90, -180);
      half.closeSubpath();
      p.save();
      // The brush is set only inside save and restore, so no fill leaks into the outlines of later
      // icons drawn with the same painter.
      p.setBrush(color);
      p.drawPath(half);
      p.restore();
      break;
    }
    case AppIconKind::camera:
      p.drawPath(iconPolyline(
          {{3.5, 8.5}, {7.5, 8.5}, {9, 5.5}, {15, 5.5}, {16.5, 8.5}, {20.5, 8.5}, {20.5, 19}, {3.5, 19}}, true));
      p.drawEllipse(QRectF(8.5, 9.5, 7, 7));
      break;
    case AppIconKind::badge:
      p.drawRoundedRect(QRectF(3, 6.5, 18, 13), 2, 2);
      p.drawLine(QPointF(10, 6.5), QPointF(10, 3.5));
      p.drawLine(QPointF(14, 6.5), QPointF(14, 3.5));
      p.drawEllipse(QRectF(6, 10, 4, 4));
      p.drawLine(QPointF(5.5, 17), QPointF(10.5, 17));
      p.drawLine(QPointF(13, 11), QPointF(18, 11));
      p.drawLine(QPointF(13, 15), QPointF(17, 15));
      break;
    case AppIconKind::keyboard:
      p.drawRoundedRect(QRectF(2.5, 6, 19, 12.5), 2, 2);
      for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 5; ++col) {
          // Two rows of five key dots: x from 6 to 18 in steps of 3, rows at y 9.5 and 12.3. The
          // line below stands for the space bar.
          p.drawPoint(QPointF(6 + 3 * col, 9.5 + 2.8 * row));
        }
      }
      p.drawLine(QPointF(8, 15.5), QPointF(16, 15.5));
      break;
    case AppIconKind::logout:
      p.drawLine(QPointF(10, 4), QPointF(4.5, 4));
      p.drawLine(QPointF(4.5, 4), QPointF(4.5, 20));
      p.drawLine(QPointF(4.5, 20), QPointF(10, 20));
      p.drawLine(QPointF(9.5, 12), QPointF(20.5, 12));
      p.drawLine(QPointF(16, 7.5), QPointF(20.5, 12));
      p.drawLine(QPointF(16, 16.5), QPointF(20.5, 12));
      break;
    case AppIconKind::help:
      p.drawEllipse(QRectF(3, 3, 18, 18));
      // The arc's circle is centred on (12, 9.5) with radius 3. It starts at the bottom (12,
      // 12.5), where the stem begins, and runs three quarters round counter-clockwise, leaving the
      // lower-left quarter open.
      p.drawArc(QRectF(9, 6.5, 6, 6), -90 * 16, 270 * 16);
      p.drawLine(QPointF(12, 12.5), QPointF(12, 14));
      iconDot(p, QPointF(12, 17), color, 1.2);
      break;
    case AppIconKind::shield: {
      QPainterPath shield;
      // From the top centre the outline steps to the right shoulder, curves down to the point at
      // (12, 21), and mirrors back up to the left shoulder. The two lines after it draw a check
      // mark inside.
      shield.moveTo(12, 3);
      shield.lineTo(19.5, 6);
      shield.cubicTo(19.5, 13, 16.5, 18.5, 12, 21);
      shield.cubicTo(7.5, 18.5, 4.5, 13, 4.5, 6);
      shield.closeSubpath();
      p.drawPath(shield);
      p.drawLine(QPointF(8.5, 12), QPointF(11, 14.5));
      p.drawLine(QPointF(11, 14.5), QPointF(15.5, 9.5));
      break;
    }
    case AppIconKind::document: {
      p.drawPath(iconPolyline({{6, 3}, {14, 3}, {19, 8}, {19, 21}, {6, 21}}, true));
      p.drawLine(QPointF(14, 3), QPointF(14, 8));
      p.drawLine(QPointF(14, 8), QPointF(19, 8));
      p.drawLine(QPointF(9, 13), QPointF(16, 13));
      p.drawLine(QPointF(9, 17), QPointF(16, 17));
      break;
    }
    // Kinds not drawn here leave the painter untouched.
    default:
      break;
  }
}

}  // namespace qorvel
