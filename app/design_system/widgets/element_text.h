#pragma once

#include "design_system/theme/app_typography.h"

namespace qorvel {

// The text styles the shared elements use (the same in both themes).
inline const AppTypography kText{};

}  // namespace qorvel
