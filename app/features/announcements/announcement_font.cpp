#include "features/announcements/announcement_font.h"

#include <QStringList>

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

}  // namespace qorvel
