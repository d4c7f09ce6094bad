#include "design_system/theme/app_typography.h"

namespace qorvel {

// The CJK face the Linux build installs; it has the Latin letters too. Only the one: for a
// list, the toolkit asks the system for the matched face's fallbacks up front, at every new
// size and weight (a sorted font search each, on every first screen), and names that are not
// installed cost their own searches. A character the face lacks still falls back.
QStringList appFontFamilies() {
  return {QStringLiteral("WenQuanYi Micro Hei")};
}

}  // namespace qorvel
