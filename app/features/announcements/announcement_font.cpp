/*
 * Builds the announcement monospaced font from the app's mono face, then adds absolute letter
 * spacing in pixels.
 */
#include "features/announcements/announcement_font.h"

#include "design_system/theme/app_typography.h"

namespace qorvel {

QFont announcementMonoFont(int pixelSize, int weight, qreal letterSpacing) {
  QFont font = appMonoFont(pixelSize, weight);
  font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return font;
}

}  // namespace qorvel
