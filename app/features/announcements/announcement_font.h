#pragma once

#include <QFont>

namespace qorvel {

// The monospaced face of the bar, banner and their buttons, with its fallbacks.
QFont announcementMonoFont(int pixelSize, int weight, qreal letterSpacing);

}  // namespace qorvel
