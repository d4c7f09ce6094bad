#include "design_system/theme/app_typography.h"

namespace qorvel {

// The system's interface faces, Latin first, then the Chinese ones.
QStringList appFontFamilies() {
  return {QStringLiteral("Segoe UI"), QStringLiteral("Microsoft YaHei UI"),
          QStringLiteral("PingFang SC"), QStringLiteral("WenQuanYi Micro Hei"),
          QStringLiteral("Noto Sans CJK SC"), QStringLiteral("sans-serif")};
}

QFont::HintingPreference appFontHinting() {
  return QFont::PreferDefaultHinting;
}

}  // namespace qorvel
