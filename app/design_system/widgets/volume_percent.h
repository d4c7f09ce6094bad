#pragma once

#include <QString>

namespace qorvel {

// A volume as the user reads it: the value times 100, rounded (halves away from zero), and "%".
QString volumePercentText(double value);

}  // namespace qorvel
