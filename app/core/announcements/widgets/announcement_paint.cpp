/*
 * Small paint helpers shared by the announcement widgets: a monospaced font with a list of
 * fallback families, and a colour with its alpha swapped.
 */
#include "core/announcements/widgets/announcement_paint.h"


namespace qorvel {

QFont announcementMonoFont(int pixelSize, int weight, qreal letterSpacing) {
  QFont font;
  // Families are tried in order; the Monospace style hint steers the fallback when none of them is
  // installed.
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

}  // namespace qorvel
