// The outline glyphs share one grid, pen and path set-up: a few of them, drawn here with plain
// painter calls, must come out pixel for pixel as the icon painters draw them.

#include "design_system/widgets/app_icons.h"
#include "features/room/share_glyphs.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <functional>

namespace qorvel::test {
namespace {

constexpr int kSide = 37;  // an odd size, so the grid's scale is not a whole number
const QColor kInk(200, 30, 60);

// Both sides draw onto a transparent premultiplied ARGB canvas of the same size, so `==` compares
// pixels in one format.
QImage canvas() {
  QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

using Drawing = std::function<void(QPainter&, const QColor&)>;

// The reference: the grid mapped onto the square and a round-ended pen of `stroke` units.
QImage drawnByHand(qreal stroke, const QColor& ink, const Drawing& draw) {
  QImage image = canvas();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Maps the 24-unit grid onto 37 px, a factor of about 1.5417. A stroke of 2 units therefore
  // becomes about 3.08 px, which exercises fractional pen widths.
  p.scale(kSide / 24.0, kSide / 24.0);
  p.setPen(QPen(ink, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  draw(p, ink);
  return image;
}

QImage painted(AppIconKind kind) {
  QImage image = canvas();
  QPainter p(&image);
  // The icon painter is given the whole square and the ink, with no scale set beforehand, so it
  // must do the grid mapping itself.
  paintAppIcon(p, kind, QRectF(0, 0, kSide, kSide), kInk);
  return image;
}

// Moves to the first point, draws lines through the rest and closes back to the start. At least
// one point is needed, because the first is read unconditionally.
QPainterPath closedPath(std::initializer_list<QPointF> points) {
  QPainterPath path;
  path.moveTo(*points.begin());
  for (auto it = points.begin() + 1; it != points.end(); ++it) path.lineTo(*it);
  path.closeSubpath();
  return path;
}

// The pin outline, shared by the pin and filled-pin cases so they differ only in the fill.
void pinHead(QPainter& p) {
  p.drawPath(closedPath({{9, 3.5}, {15, 3.5}, {14, 9.5}, {17.5, 13.5}, {6.5, 13.5}, {10, 9.5}}));
}

// Save and restore keep the round pen and empty brush for whatever the caller draws afterwards.
void dot(QPainter& p, const QColor& ink, QPointF at, qreal radius) {
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  p.drawEllipse(at, radius, radius);
  p.restore();
}

TEST(AppIconsTest, GlyphsMatchTheirPlainDrawing) {
  struct Case {
    const char* name;
    AppIconKind kind;
    Drawing draw;
  };
  const Case cases[] = {
      {"pin", AppIconKind::pin,
       [](QPainter& p, const QColor&) {
         pinHead(p);
         p.drawLine(QPointF(12, 13.5), QPointF(12, 20.5));
       }},
      {"filled pin", AppIconKind::pinFilled,
       [](QPainter& p, const QColor& ink) {
         // The brush is set only around the head, so only the head gets filled.
         p.save();
         p.setBrush(ink);
         pinHead(p);
         p.restore();
         p.drawLine(QPointF(12, 13.5), QPointF(12, 20.5));
       }},
      {"send", AppIconKind::send,
       [](QPainter& p, const QColor&) {
         p.drawPath(closedPath({{3.5, 4.5}, {21, 12}, {3.5, 19.5}, {6.5, 12}}));
         p.drawLine(QPointF(6.5, 12), QPointF(13, 12));
       }},
      {"refresh", AppIconKind::refresh,
       [](QPainter& p, const QColor&) {
         // Qt arc angles are in sixteenths of a degree: the arc starts at 60° and runs 290°
         // anticlockwise, leaving a gap where the arrowhead sits.
         p.drawArc(QRectF(4.5, 4.5, 15, 15), 60 * 16, 290 * 16);
         QPainterPath head;
         head.moveTo(14.2, 3.2);
         head.lineTo(19.0, 5.6);
         head.lineTo(15.4, 9.5);
         p.drawPath(head);
       }},
      {"info", AppIconKind::info,
       [](QPainter& p, const QColor& ink) {
         p.drawEllipse(QPointF(12, 12), 9, 9);
         p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
         dot(p, ink, QPointF(12, 7.8), 1.3);
       }},
      {"help", AppIconKind::help,
       [](QPainter& p, const QColor& ink) {
         p.drawEllipse(QRectF(3, 3, 18, 18));
         // The arc starts at the bottom (-90°) and runs 270° anticlockwise through the right and
         // top to the left.
         p.drawArc(QRectF(9, 6.5, 6, 6), -90 * 16, 270 * 16);
         p.drawLine(QPointF(12, 12.5), QPointF(12, 14));
         dot(p, ink, QPointF(12, 17), 1.2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(painted(c.kind) == drawnByHand(2.0, kInk, c.draw));
    // The icon engine draws the same glyph in black, for tinting.
    const QImage fromIcon = appIcon(c.kind).pixmap(QSize(kSide, kSide)).toImage();
    EXPECT_TRUE(fromIcon.convertToFormat(QImage::Format_ARGB32_Premultiplied) == drawnByHand(2.0, Qt::black, c.draw));
  }
}

// Share glyphs sit on the same 24-unit grid but use a 1.8-unit pen, so a matching reference only
// needs the other stroke width.
TEST(AppIconsTest, ShareGlyphsDrawOnTheSameGridWithTheirLighterPen) {
  QImage image = canvas();
  {
    QPainter p(&image);
    paintShareGlyph(p, ShareGlyph::speakerQuiet, QRectF(0, 0, kSide, kSide), kInk);
  }
  const QImage expected = drawnByHand(1.8, kInk, [](QPainter& p, const QColor&) {
    p.drawPath(closedPath({{4, 9.5}, {7.5, 9.5}, {12, 5.5}, {12, 18.5}, {7.5, 14.5}, {4, 14.5}}));
    // An arc from -60° to +60° on the right of the speaker.
    p.drawArc(QRectF(10, 8, 6, 8), -60 * 16, 120 * 16);
  });
  EXPECT_TRUE(image == expected);
}

}  // namespace
}  // namespace qorvel::test
