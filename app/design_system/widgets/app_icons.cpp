/*
 * Draws the app's line icons as vector paths and hands them out in two forms. drawIcon holds one
 * case per icon kind in grid units and passes some kinds on to drawMoreIcon; paintAppIcon maps the
 * grid onto a box with the pen through beginIconGrid. VectorIconEngine wraps that drawing in a
 * QIcon, so it renders at any size and pixel ratio. tintedPixmap recolours any QIcon by keeping
 * its alpha and replacing its colour, and TintedPixmapCache keeps the last such pixmap so repeated
 * paints reuse it.
 */
#include "design_system/widgets/app_icons.h"

#include "design_system/widgets/app_icons_more.h"
#include "design_system/widgets/icon_strokes.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace qorvel {

namespace {

// Paints one icon on the grid; the pen (a 2-unit stroke) is already set.
void drawIcon(QPainter& p, AppIconKind kind, const QColor& color) {
  // Shorthand for the filled dots used by info, error, warning, server, image, moreVert and tune.
  const auto dot = [&](QPointF at) { iconDot(p, at, color); };
  switch (kind) {
    case AppIconKind::cloudOff: {
      QPainterPath cloud;
      cloud.moveTo(7, 18.5);
      cloud.cubicTo(4.2, 18.5, 2.5, 16.6, 2.5, 14.3);
      cloud.cubicTo(2.5, 12.0, 4.3, 10.3, 6.5, 10.2);
      cloud.cubicTo(7.2, 7.3, 9.6, 5.3, 12.5, 5.3);
      cloud.cubicTo(15.7, 5.3, 18.2, 7.7, 18.5, 10.8);
      cloud.cubicTo(20.4, 11.1, 21.5, 12.7, 21.5, 14.6);
      cloud.cubicTo(21.5, 16.8, 19.8, 18.5, 17.6, 18.5);
      // closeSubpath joins the bottom back to the start at (7, 18.5), giving the flat base.
      cloud.closeSubpath();
      p.drawPath(cloud);
      // A corner-to-corner strike; linkOff and notificationsOff use the same line.
      p.drawLine(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
      break;
    }
    case AppIconKind::refresh: {
      // Qt arc angles are in sixteenths of a degree, counter-clockwise from three o'clock: this
      // starts at 60° and sweeps 290°, leaving a gap at the upper right where the arrowhead sits.
      p.drawArc(QRectF(4.5, 4.5, 15, 15), 60 * 16, 290 * 16);
      p.drawPath(iconPolyline({{14.2, 3.2}, {19.0, 5.6}, {15.4, 9.5}}, false));
      break;
    }
    case AppIconKind::chat: {
      QPainterPath bubble;
      bubble.addRoundedRect(QRectF(3, 4, 18, 13), 4, 4);
      // united() merges the tail into the bubble as one outline, so the bubble's bottom edge is
      // not stroked across the tail.
      p.drawPath(bubble.united(iconPolyline({{7, 16}, {6, 21}, {12, 16.5}}, false)));
      p.drawLine(QPointF(8, 9.5), QPointF(16, 9.5));
      p.drawLine(QPointF(8, 12.5), QPointF(13, 12.5));
      break;
    }
    case AppIconKind::person:
      p.drawEllipse(QRectF(8, 3.5, 8, 8));
      // Only the upper half of the ellipse spanning y 14 to 26 is drawn, forming the shoulders;
      // the line at y 20 closes them off.
      p.drawArc(QRectF(4, 14, 16, 12), 0, 180 * 16);
      p.drawLine(QPointF(4, 20), QPointF(20, 20));
      break;
    case AppIconKind::lock:
      p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2.5, 2.5);
      // The shackle is the top half of an ellipse, ending at y 9; the two short lines carry it
      // down to the body at 10.5.
      p.drawArc(QRectF(8, 4, 8, 10), 0, 180 * 16);
      p.drawLine(QPointF(8, 9), QPointF(8, 10.5));
      p.drawLine(QPointF(16, 9), QPointF(16, 10.5));
      break;
    case AppIconKind::visibility:
    case AppIconKind::visibilityOff: {
      QPainterPath eye;
      eye.moveTo(2.5, 12);
      // Two quadratic curves, one bowing up and one down, make the almond-shaped eye.
      eye.quadTo(12, 2.5, 21.5, 12);
      eye.quadTo(12, 21.5, 2.5, 12);
      p.drawPath(eye);
      p.drawEllipse(QRectF(9, 9, 6, 6));
      // The off variant reuses the eye and adds a strike.
      if (kind == AppIconKind::visibilityOff) p.drawLine(QPointF(4, 4), QPointF(20, 20));
      break;
    }
    case AppIconKind::search:
      p.drawEllipse(QRectF(4, 4, 12, 12));
      p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
      break;
    case AppIconKind::add:
      p.drawLine(QPointF(12, 5), QPointF(12, 19));
      p.drawLine(QPointF(5, 12), QPointF(19, 12));
      break;
    case AppIconKind::group:
      p.drawEllipse(QRectF(5, 5, 7, 7));
      p.drawArc(QRectF(2, 14, 13, 10), 0, 180 * 16);
      p.drawArc(QRectF(13, 5.5, 6, 6), -90 * 16, 200 * 16);
      p.drawArc(QRectF(14, 14.5, 9, 8), 0, 110 * 16);
      break;
    case AppIconKind::soundWave: {
      const qreal heights[] = {6, 12, 18, 10, 14, 6};
      for (int i = 0; i < 6; ++i) {
        // Bars sit 3 units apart from x 4.5 to 19.5, each centred on y 12: the 18-high third bar
        // runs from 3 to 21.
        const qreal x = 4.5 + i * 3.0;
        p.drawLine(QPointF(x, 12 - heights[i] / 2), QPointF(x, 12 + heights[i] / 2));
      }
      break;
    }
    case AppIconKind::screenShare:
      p.drawRoundedRect(QRectF(3, 4.5, 18, 12.5), 2, 2);
      p.drawLine(QPointF(8, 20.5), QPointF(16, 20.5));
      // An up arrow inside the screen: shaft from y 14 to 8, then two strokes meeting at its tip.
      p.drawLine(QPointF(12, 14), QPointF(12, 8));
      p.drawLine(QPointF(9.5, 10.5), QPointF(12, 8));
      p.drawLine(QPointF(14.5, 10.5), QPointF(12, 8));
      break;
    case AppIconKind::info:
      p.drawEllipse(QPointF(12, 12), 9, 9);
      p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
      dot(QPointF(12, 7.8));
      break;
    case AppIconKind::error:
      p.drawEllipse(QPointF(12, 12), 9, 9);
      p.drawLine(QPointF(12, 7.5), QPointF(12, 13));
      dot(QPointF(12, 16.3));
      break;
    case AppIconKind::warning: {
      p.drawPath(iconPolyline({{12, 3.5}, {21.5, 20}, {2.5, 20}}, true));
      p.drawLine(QPointF(12, 9.5), QPointF(12, 14));
      dot(QPointF(12, 17));
      break;
    }
    case AppIconKind::close:
      p.drawLine(QPointF(6.5, 6.5), QPointF(17.5, 17.5));
      p.drawLine(QPointF(17.5, 6.5), QPointF(6.5, 17.5));
      break;
    case AppIconKind::update: {
      // A circular arrow around a downward arrow.
      p.drawArc(QRectF(3, 3, 18, 18), 100 * 16, 290 * 16);
      p.drawPath(iconPolyline({{10.3, 0.9}, {13.4, 3.2}, {10.6, 5.9}}, false));
      p.drawLine(QPointF(12, 8), QPointF(12, 15.5));
      p.drawLine(QPointF(8.8, 12.5), QPointF(12, 15.7));
      p.drawLine(QPointF(15.2, 12.5), QPointF(12, 15.7));
      break;
    }
    case AppIconKind::download:
      p.drawLine(QPointF(12, 4), QPointF(12, 15));
      p.drawLine(QPointF(7.5, 10.5), QPointF(12, 15));
      p.drawLine(QPointF(16.5, 10.5), QPointF(12, 15));
      p.drawLine(QPointF(5, 19.5), QPointF(19, 19.5));
      break;
    case AppIconKind::hub: {
      // A centre joined to three outer nodes.
      const QPointF centre(12, 12.5);
      const QPointF nodes[] = {{12, 4}, {4.5, 18.5}, {19.5, 18.5}};
      p.drawEllipse(centre, 3, 3);
      for (const QPointF& node : nodes) {
        p.drawEllipse(node, 2, 2);
        const QPointF d = node - centre;
        const qreal length = std::hypot(d.x(), d.y());
        // Each spoke runs from the edge of the centre circle (radius 3) to the edge of its node
        // (radius 2): for the top node d is (0, -8.5), so the line goes from (12, 9.5) to (12, 6).
        p.drawLine(centre + d * (3 / length), node - d * (2 / length));
      }
      break;
    }
    case AppIconKind::hash:
      p.drawLine(QPointF(10, 4), QPointF(8, 20));
      p.drawLine(QPointF(16, 4), QPointF(14, 20));
      p.drawLine(QPointF(4.5, 9), QPointF(20, 9));
      p.drawLine(QPointF(4, 15), QPointF(19.5, 15));
      break;
    case AppIconKind::server:
      p.drawRoundedRect(QRectF(4, 4, 16, 7), 2, 2);
      p.drawRoundedRect(QRectF(4, 13, 16, 7), 2, 2);
      dot(QPointF(7.5, 7.5));
      dot(QPointF(7.5, 16.5));
      break;
    case AppIconKind::share:
      p.drawEllipse(QPointF(17.5, 5.5), 2.5, 2.5);
      p.drawEllipse(QPointF(6.5, 12), 2.5, 2.5);
      p.drawEllipse(QPointF(17.5, 18.5), 2.5, 2.5);
      p.drawLine(QPointF(8.7, 10.7), QPointF(15.3, 6.8));
      p.drawLine(QPointF(8.7, 13.3), QPointF(15.3, 17.2));
      break;
    case AppIconKind::groupFilled: {
      p.save();
      // Head and body are filled with the icon colour; save and restore keep that brush away from
      // the strokes drawn after.
      p.setBrush(color);
      p.drawEllipse(QRectF(5.5, 4, 7, 7));
      QPainterPath body;
      body.moveTo(2.5, 20);
      body.cubicTo(2.5, 15.5, 5.5, 13.5, 9, 13.5);
      // closeSubpath draws the flat bottom at y 20 back to (2.5, 20).
      body.cubicTo(12.5, 13.5, 15.5, 15.5, 15.5, 20);
      body.closeSubpath();
      p.drawPath(body);
      p.restore();
      p.drawArc(QRectF(14, 4.5, 6, 6), -90 * 16, 180 * 16);
      p.drawLine(QPointF(18, 14), QPointF(19.5, 14.8));
      p.drawLine(QPointF(19.5, 14.8), QPointF(21.5, 20));
      break;
    }
    case AppIconKind::chevronRight:
      p.drawLine(QPointF(9.5, 6), QPointF(15.5, 12));
      p.drawLine(QPointF(15.5, 12), QPointF(9.5, 18));
      break;
    case AppIconKind::settings: {
      p.drawEllipse(QPointF(12, 12), 3, 3);
      QPainterPath gear;
      // Eight teeth, 45° apart: each tooth adds two points on the radius-9 rim at ±12° and one
      // valley point on radius 6.8 at +33°; for i = 0 that is -12°, 12° and 33°.
      for (int i = 0; i < 8; ++i) {
        const qreal a0 = (i * 45 - 12) * std::numbers::pi / 180.0;
        const qreal a1 = (i * 45 + 12) * std::numbers::pi / 180.0;
        const qreal a2 = (i * 45 + 33) * std::numbers::pi / 180.0;
        const QPointF outer0(12 + 9 * std::cos(a0), 12 + 9 * std::sin(a0));
        const QPointF outer1(12 + 9 * std::cos(a1), 12 + 9 * std::sin(a1));
        const QPointF inner(12 + 6.8 * std::cos(a2), 12 + 6.8 * std::sin(a2));
        // The first tooth starts the path and later ones continue it; closeSubpath joins the last
        // valley back to the first tooth.
        if (i == 0) gear.moveTo(outer0); else gear.lineTo(outer0);
        gear.lineTo(outer1);
        gear.lineTo(inner);
      }
      gear.closeSubpath();
      p.drawPath(gear);
      break;
    }
    case AppIconKind::callEnd: {
      QPainterPath handset;
      handset.moveTo(3, 14.5);
      // The curve forms the handset's top; the lines trace the two ends down and back in to close
      // the outline.
      handset.cubicTo(7.5, 9.5, 16.5, 9.5, 21, 14.5);
      handset.lineTo(19, 17);
      handset.lineTo(15.5, 15);
      handset.lineTo(15.5, 12.8);
      handset.cubicTo(13.2, 12.1, 10.8, 12.1, 8.5, 12.8);
      handset.lineTo(8.5, 15);
      handset.lineTo(5, 17);
      handset.closeSubpath();
      p.drawPath(handset);
      break;
    }
    case AppIconKind::house: {
      p.drawPath(iconPolyline({{3.5, 11}, {12, 4}, {20.5, 11}}, false));
      p.drawLine(QPointF(6, 9.5), QPointF(6, 20));
      p.drawLine(QPointF(18, 9.5), QPointF(18, 20));
      p.drawLine(QPointF(6, 20), QPointF(18, 20));
      p.drawRect(QRectF(10, 14, 4, 6));
      break;
    }
    case AppIconKind::linkOff:
      // Two links of a chain pulled apart, struck through.
      p.drawRoundedRect(QRectF(2.5, 8.5, 8, 7), 3.5, 3.5);
      p.drawRoundedRect(QRectF(13.5, 8.5, 8, 7), 3.5, 3.5);
      p.drawLine(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
      break;
    case AppIconKind::personAdd:
      p.drawEllipse(QRectF(5, 3.5, 8, 8));
      p.drawArc(QRectF(1.5, 14, 15, 12), 0, 180 * 16);
      p.drawLine(QPointF(1.5, 20), QPointF(16.5, 20));
      p.drawLine(QPointF(19, 6), QPointF(19, 12));
      p.drawLine(QPointF(16, 9), QPointF(22, 9));
      break;
    case AppIconKind::pin:
    case AppIconKind::pinFilled:
      p.save();
      // Only the filled variant gets a brush; the needle below is drawn after restore, unfilled.
      if (kind == AppIconKind::pinFilled) p.setBrush(color);
      p.drawPath(iconPolyline({{9, 3.5}, {15, 3.5}, {14, 9.5}, {17.5, 13.5}, {6.5, 13.5}, {10, 9.5}}, true));
      p.restore();
      p.drawLine(QPointF(12, 13.5), QPointF(12, 20.5));
      break;
    case AppIconKind::arrowDown:
      p.drawLine(QPointF(12, 4.5), QPointF(12, 19));
      p.drawLine(QPointF(6, 13), QPointF(12, 19));
      p.drawLine(QPointF(18, 13), QPointF(12, 19));
      break;
    case AppIconKind::arrowBack:
      p.drawLine(QPointF(19.5, 12), QPointF(5, 12));
      p.drawLine(QPointF(11.5, 5.5), QPointF(5, 12));
      p.drawLine(QPointF(11.5, 18.5), QPointF(5, 12));
      break;
    case AppIconKind::clock:
      p.drawEllipse(QRectF(3.5, 3.5, 17, 17));
      p.drawLine(QPointF(12, 7.5), QPointF(12, 12));
      p.drawLine(QPointF(12, 12), QPointF(15.5, 14));
      break;
    case AppIconKind::reply: {
      QPainterPath path;
      path.moveTo(20, 19);
      path.cubicTo(20, 13, 16, 10, 10, 10);
      path.lineTo(4.5, 10);
      p.drawPath(path);
      p.drawLine(QPointF(9, 5.5), QPointF(4.5, 10));
      p.drawLine(QPointF(9, 14.5), QPointF(4.5, 10));
      break;
    }
    case AppIconKind::image: {
      p.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2.5, 2.5);
      p.drawPath(iconPolyline({{4, 17.5}, {9, 12}, {13, 16}, {15.5, 13.5}, {20, 18}}, false));
      dot(QPointF(15.5, 9));
      break;
    }
    case AppIconKind::send: {
      p.drawPath(iconPolyline({{3.5, 4.5}, {21, 12}, {3.5, 19.5}, {6.5, 12}}, true));
      p.drawLine(QPointF(6.5, 12), QPointF(13, 12));
      break;
    }
    case AppIconKind::microphone:
    case AppIconKind::microphoneOff:
      p.drawRoundedRect(QRectF(9, 3, 6, 11), 3, 3);
      // The lower half of the ellipse forms the holder around the capsule.
      p.drawArc(QRectF(5.5, 6.5, 13, 11), 180 * 16, 180 * 16);
      p.drawLine(QPointF(12, 17.5), QPointF(12, 21));
      p.drawLine(QPointF(8.5, 21), QPointF(15.5, 21));
      if (kind == AppIconKind::microphoneOff) p.drawLine(QPointF(4, 4), QPointF(20, 20));
      break;
    case AppIconKind::key:
      p.drawEllipse(QRectF(3, 8.5, 7, 7));
      p.drawLine(QPointF(10, 12), QPointF(21, 12));
      p.drawLine(QPointF(17.5, 12), QPointF(17.5, 15.5));
      p.drawLine(QPointF(20.5, 12), QPointF(20.5, 14.5));
      break;
    case AppIconKind::notificationsOff: {
      QPainterPath bell;
      bell.moveTo(6, 17);
      bell.lineTo(6, 11);
      bell.cubicTo(6, 7.4, 8.6, 5, 12, 5);
      bell.cubicTo(15.4, 5, 18, 7.4, 18, 11);
      bell.lineTo(18, 17);
      bell.closeSubpath();
      p.drawPath(bell);
      p.drawLine(QPointF(4.5, 17), QPointF(19.5, 17));
      p.drawLine(QPointF(10.5, 20.5), QPointF(13.5, 20.5));
      p.drawLine(QPointF(12, 3), QPointF(12, 5));
      p.drawLine(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
      break;
    }
    case AppIconKind::headphones:
    case AppIconKind::headsetOff:
      // Upper half-circle band; the ear pads hang from its ends at x 4 and 20.
      p.drawArc(QRectF(4, 4, 16, 16), 0, 180 * 16);
      p.drawLine(QPointF(4, 12), QPointF(4, 17));
      p.drawLine(QPointF(20, 12), QPointF(20, 17));
      p.drawRoundedRect(QRectF(4, 13.5, 4, 7), 1.5, 1.5);
      p.drawRoundedRect(QRectF(16, 13.5, 4, 7), 1.5, 1.5);
      if (kind == AppIconKind::headsetOff) p.drawLine(QPointF(3, 3), QPointF(21, 21));
      break;
    case AppIconKind::moreVert:
      dot(QPointF(12, 5.5));
      dot(QPointF(12, 12));
      dot(QPointF(12, 18.5));
      break;
    case AppIconKind::expandMore:
      p.drawLine(QPointF(6.5, 9.5), QPointF(12, 15));
      p.drawLine(QPointF(17.5, 9.5), QPointF(12, 15));
      break;
    case AppIconKind::forum: {
      QPainterPath back;
      back.addRoundedRect(QRectF(3, 3.5, 13, 9.5), 3, 3);
      p.drawPath(back);
      p.drawLine(QPointF(6, 13), QPointF(5, 16.5));
      p.drawLine(QPointF(5, 16.5), QPointF(9, 13));
      QPainterPath front;
      front.moveTo(16, 8);
      front.lineTo(18, 8);
      front.cubicTo(19.7, 8, 21, 9.3, 21, 11);
      front.lineTo(21, 14.5);
      front.cubicTo(21, 16.2, 19.7, 17.5, 18, 17.5);
      front.lineTo(18.5, 20.5);
      front.lineTo(14.5, 17.5);
      front.lineTo(11, 17.5);
      // The front bubble stays an open path, so no closing line is drawn back to (16, 8).
      front.cubicTo(9.3, 17.5, 8.5, 16.5, 8.5, 15.5);
      p.drawPath(front);
      break;
    }
    case AppIconKind::copy:
    case AppIconKind::edit:
    case AppIconKind::deleteOutline:
    case AppIconKind::flag:
    case AppIconKind::darkMode:
    case AppIconKind::lightMode:
    case AppIconKind::systemMode:
    case AppIconKind::camera:
    case AppIconKind::badge:
    case AppIconKind::keyboard:
    case AppIconKind::logout:
    case AppIconKind::help:
    case AppIconKind::shield:
    case AppIconKind::document:
      // These kinds are drawn by drawMoreIcon with the same painter and colour.
      drawMoreIcon(p, kind, color);
      break;
    case AppIconKind::speaker:
    case AppIconKind::speakerOff: {
      // The speaker cone; the off variant crosses it out, the other adds two right-facing 120°
      // arcs as sound waves.
      p.drawPath(iconPolyline({{3.5, 9}, {7.5, 9}, {12.5, 4.5}, {12.5, 19.5}, {7.5, 15}, {3.5, 15}}, true));
      if (kind == AppIconKind::speakerOff) {
        p.drawLine(QPointF(16, 9), QPointF(21, 15));
        p.drawLine(QPointF(21, 9), QPointF(16, 15));
      } else {
        p.drawArc(QRectF(11, 8, 8, 8), -60 * 16, 120 * 16);
        p.drawArc(QRectF(10, 4.5, 12, 15), -60 * 16, 120 * 16);
      }
      break;
    }
    case AppIconKind::stopScreenShare:
      p.drawRoundedRect(QRectF(3, 4.5, 18, 12.5), 2, 2);
      p.drawLine(QPointF(8, 20.5), QPointF(16, 20.5));
      // A cross in the screen in place of screenShare's arrow.
      p.drawLine(QPointF(9.5, 8.5), QPointF(14.5, 13));
      p.drawLine(QPointF(14.5, 8.5), QPointF(9.5, 13));
      break;
    case AppIconKind::moveChannel:
      // An arrow leaving one box for another.
      p.drawRoundedRect(QRectF(3, 5, 8, 14), 2, 2);
      p.drawLine(QPointF(9, 12), QPointF(20, 12));
      p.drawLine(QPointF(16.5, 8.5), QPointF(20, 12));
      p.drawLine(QPointF(16.5, 15.5), QPointF(20, 12));
      break;
    case AppIconKind::personRemove:
      p.drawEllipse(QRectF(5, 3.5, 8, 8));
      p.drawArc(QRectF(1.5, 14, 15, 12), 0, 180 * 16);
      p.drawLine(QPointF(1.5, 20), QPointF(16.5, 20));
      // The same figure as personAdd, but with only the horizontal bar, making a minus.
      p.drawLine(QPointF(16, 9), QPointF(22, 9));
      break;
    case AppIconKind::play: {
      p.drawPath(iconPolyline({{8, 5}, {19, 12}, {8, 19}}, true));
      break;
    }
    case AppIconKind::stop:
      p.drawRoundedRect(QRectF(6, 6, 12, 12), 2, 2);
      break;
    case AppIconKind::tune:
      p.drawLine(QPointF(3.5, 7), QPointF(20.5, 7));
      p.drawLine(QPointF(3.5, 12), QPointF(20.5, 12));
      p.drawLine(QPointF(3.5, 17), QPointF(20.5, 17));
      // Knobs at different positions on the three sliders.
      dot(QPointF(15, 7));
      dot(QPointF(8, 12));
      dot(QPointF(13, 17));
      break;
  }
}

// Lets a QIcon draw an icon kind on demand at whatever size is asked for, not from a stored
// bitmap.
class VectorIconEngine final : public QIconEngine {
 public:
  explicit VectorIconEngine(AppIconKind kind) : kind_(kind) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
    // Mode and state are ignored, so disabled and selected icons look the same; black is only an
    // opaque ink that callers recolour, as tintedPixmap does.
    paintAppIcon(*painter, kind_, QRectF(rect), Qt::black);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    // Built in device pixels: 18 by 18 at scale 2 gives 36 by 36, and the pixel ratio set below
    // makes it report 18 by 18 again.
    QPixmap pm(size * scale);
    // Starts transparent, so only the strokes carry alpha.
    pm.fill(Qt::transparent);
    {
      QPainter p(&pm);
      paint(&p, QRect(QPoint(0, 0), pm.size()), mode, state);
    }
    pm.setDevicePixelRatio(scale);
    return pm;
  }

  // QIcon copies its engine through clone, so each copy draws the same kind.
  QIconEngine* clone() const override { return new VectorIconEngine(kind_); }

 private:
  AppIconKind kind_;
};

}  // namespace

QIcon appIcon(AppIconKind kind) {
  // The QIcon takes ownership of the engine.
  return QIcon(new VectorIconEngine(kind));
}

void paintAppIcon(QPainter& painter, AppIconKind kind, const QRectF& box, const QColor& color) {
  // The restore() below pops one saved state, so beginIconGrid has to leave exactly one save on
  // the painter for the caller's state to come back.
  beginIconGrid(painter, box, color, 2.0);
  drawIcon(painter, kind, color);
  painter.restore();
}

QPixmap tintedPixmap(const QIcon& icon, int size, const QColor& color, qreal devicePixelRatio) {
  // Rounded to whole device pixels: size 18 at ratio 1.5 gives 27.
  const int px = qRound(size * devicePixelRatio);
  QPixmap pm(px, px);
  pm.fill(Qt::transparent);
  {
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    icon.paint(&p, QRect(0, 0, px, px));
    // SourceIn keeps the alpha the icon drew and replaces its colour, so any icon, whatever its
    // ink, comes out in the given colour with its antialiased edges.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(pm.rect(), color);
  }
  // With the ratio set, the pixmap lays out at size logical pixels.
  pm.setDevicePixelRatio(devicePixelRatio);
  return pm;
}

const QPixmap& TintedPixmapCache::pixmap(const QIcon& icon, int size, const QColor& color,
                                         qreal devicePixelRatio) {
  // Rebuilt only when there is none yet, or the colour or pixel ratio changed; icon and size are
  // not compared, so one cache object serves one icon at one size.
  if (pixmap_.isNull() || color != color_ || pixmap_.devicePixelRatio() != devicePixelRatio) {
    pixmap_ = tintedPixmap(icon, size, color, devicePixelRatio);
    color_ = color;
  }
  // Refers to the member, so it stays valid only until a later call rebuilds it.
  return pixmap_;
}

}  // namespace qorvel
