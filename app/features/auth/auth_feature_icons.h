#pragma once

#include <QColor>
#include <QPixmap>

namespace qorvel {

// The small outline icons of the introduction panel's feature labels.
enum class AuthFeatureIcon { soundWave, screenShare, lock };

QPixmap authFeatureIcon(AuthFeatureIcon kind, int size, const QColor& color, qreal devicePixelRatio);

}  // namespace qorvel
