#include "features/room/room_dialog_width.h"

#include <QWidget>

#include <algorithm>

namespace qorvel {

// Example: a 1000-pixel window gives 480. With no context, 0 - 48 is clamped up to 240.
int roomDialogWidth(const QWidget* context) {
  const int window = context ? context->window()->width() : 0;
  return std::clamp(window - 48, 240, 480);
}

}  // namespace qorvel
