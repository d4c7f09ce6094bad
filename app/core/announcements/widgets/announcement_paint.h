#pragma once

#include <QColor>
#include <QFont>

namespace qorvel {

// The monospaced face of the bar, banner and their buttons, with its fallbacks.
QFont announcementMonoFont(int pixelSize, int weight, qreal letterSpacing);

// A colour with its alpha replaced.
QColor withAlpha(QColor color, qreal alpha);

}  // namespace qorvel
