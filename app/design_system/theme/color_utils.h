#pragma once

#include <QColor>
#include <QString>

namespace qorvel {

// `color` with its alpha replaced by `alpha` (0..1).
QColor withAlpha(QColor color, double alpha);

// `color` with its alpha multiplied by `opacity` (0..1).
QColor withOpacity(QColor color, double opacity);

// `top` painted over the opaque `bottom`, as one opaque colour. Lines drawn in it
// look the same as the translucent `top`, but the raster engine fills them inline
// instead of waking its thread pool for every long translucent span run.
QColor blendedOver(const QColor& top, const QColor& bottom);

// `color` as a style-sheet value: "rgba(r, g, b, a)" with a in 0..255.
QString cssColor(const QColor& color);

}  // namespace qorvel
