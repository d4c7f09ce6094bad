#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>

class QPainter;

namespace qorvel {

// The monospaced face of the bar, banner and their buttons, with its fallbacks.
QFont announcementMonoFont(int pixelSize, int weight, qreal letterSpacing);

// A colour with its alpha replaced.
QColor withAlpha(QColor color, qreal alpha);

// Line glyphs drawn in one colour inside `box` (a square).
enum class AnnouncementGlyph { info, warning, error, close, update, download };
void paintAnnouncementGlyph(QPainter& painter, AnnouncementGlyph glyph, const QRectF& box,
                            const QColor& color);

}  // namespace qorvel
