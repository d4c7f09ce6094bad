/*
 * Turns a volume into whole-percent text; 1.234 gives "123%".
 */
#include "design_system/widgets/volume_percent.h"

#include <cmath>

namespace qorvel {

QString volumePercentText(double value) {
  return QString::number(static_cast<long long>(std::round(value * 100))) + QStringLiteral("%");
}

}  // namespace qorvel
