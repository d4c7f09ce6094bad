#pragma once

#include <QFont>

namespace qorvel {

enum class AppTextStyle {
  headlineSmall,
  titleLarge,
  titleMedium,
  bodyLarge,
  bodyMedium,
  bodySmall,
  labelLarge,
  labelSmall,
};

// `base` (the widget's font, which carries the family) at the style's pixel
// size and weight.
QFont appFont(AppTextStyle style, const QFont& base);

}  // namespace qorvel
