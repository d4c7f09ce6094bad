#pragma once

#include <QColor>
#include <QString>

namespace qorvel {

// `color` with its alpha replaced by `alpha` (0..1).
QColor withAlpha(QColor color, double alpha);

// `color` with its alpha multiplied by `opacity` (0..1).
QColor withOpacity(QColor color, double opacity);

// `color` as a style-sheet value: "rgba(r, g, b, a)" with a in 0..255.
QString cssColor(const QColor& color);

}  // namespace qorvel
