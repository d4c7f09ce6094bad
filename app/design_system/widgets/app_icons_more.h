#pragma once

#include "design_system/widgets/app_icons.h"

class QColor;
class QPainter;

namespace qorvel {

// The message-action and settings icons, on the same 24 by 24 grid and 2-unit stroke as
// the rest; the pen is already set by the caller.
void drawMoreIcon(QPainter& p, AppIconKind kind, const QColor& color);

}  // namespace qorvel
