#include "design_system/theme/app_typography.h"

namespace qorvel {

// The CJK face the Linux build installs; it has the Latin letters too. Only the one: for a
// list, the toolkit asks the system for the matched face's fallbacks up front, at every new
// size and weight (a sorted font search each, on every first screen), and names that are not
// installed cost their own searches. A character the face lacks still falls back.
QStringList appFontFamilies() {
  return {QStringLiteral("WenQuanYi Micro Hei")};
}

// The face's own font configuration turns its hinting off, as the platform's other programs
// draw it; the toolkit reads only the configured hint style and would run the auto-hinter on
// every glyph it measures or draws (two fifths of a first screen's text work).
QFont::HintingPreference appFontHinting() {
  return QFont::PreferNoHinting;
}

}  // namespace qorvel
