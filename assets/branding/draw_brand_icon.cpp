// Draws the brand icon (a rounded square with a speech-bubble mark and voice
// bars) and writes it as PNG to the path given on the command line, 256 pixels
// square unless a side is given. Run at build time, so the picture's source is
// this code, not a binary file.
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s out.png [side]\n", argv[0]);
    return 1;
  }
  // The drawing's own units; a smaller side scales it down whole.
  constexpr int kSide = 256;
  const int side = argc == 3 ? std::atoi(argv[2]) : kSide;
  if (side < 16 || side > 1024) {
    std::fprintf(stderr, "side must be 16..1024\n");
    return 1;
  }
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / qreal(kSide), side / qreal(kSide));

    QPainterPath square;
    square.addRoundedRect(QRectF(0, 0, kSide, kSide), 58, 58);
    QLinearGradient base(0, 0, kSide, kSide);
    base.setColorAt(0.0, QColor(0x2F, 0xE6, 0xC1));
    base.setColorAt(0.55, QColor(0x13, 0xB8, 0xA6));
    base.setColorAt(1.0, QColor(0x0B, 0x7A, 0x8F));
    p.fillPath(square, base);
    // A soft light in the upper left.
    QRadialGradient glow(QPointF(70, 50), 190);
    glow.setColorAt(0.0, QColor(255, 255, 255, 70));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillPath(square, glow);

    // A round speech bubble whose tail, at the lower right, makes it read as a
    // "Q"; five voice bars inside.
    const QPointF centre(126, 122);
    QPainterPath bubble;
    bubble.addEllipse(centre, 78, 78);
    QPainterPath tail;
    tail.moveTo(168, 172);
    tail.quadTo(190, 200, 214, 210);
    tail.quadTo(200, 182, 196, 150);
    tail.closeSubpath();
    bubble = bubble.united(tail);
    p.fillPath(bubble.translated(0, 6), QColor(0x04, 0x3B, 0x40, 55));
    p.fillPath(bubble, QColor(0xFF, 0xFF, 0xFF));

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x0F, 0x9E, 0x96));
    const qreal heights[] = {30, 56, 80, 56, 30};
    for (int i = 0; i < 5; ++i) {
      const qreal x = centre.x() - 2 * 24 + i * 24 - 7;
      const qreal h = heights[i];
      p.drawRoundedRect(QRectF(x, centre.y() - h / 2, 14, h), 7, 7);
    }
  }
  return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
