#pragma once

#include "host/channels/voice_overlay_view.h"

#include <QImage>
#include <QList>
#include <QSize>

#include <functional>

class QPainter;

namespace qorvel::host::overlay {

// A member's decoded picture, or a null image when there is none (yet).
using AvatarLookup = std::function<QImage(const QString& url)>;

// Draws the overlay's rows into `size` (the window), over whatever `painter` holds: a round
// avatar or initial per member, a ring while the member speaks, the name in a pill.
void paintVoiceOverlay(QPainter& painter, QSize size, const QList<OverlayMember>& members,
                       double scale, double opacity, const AvatarLookup& avatar);

// The font families of the overlay's texts, the first one available wins.
QStringList overlayFontFamilies();

}  // namespace qorvel::host::overlay
