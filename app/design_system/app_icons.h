#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace qorvel {

// The app's own outline icons, drawn as vectors so they stay sharp at every
// size. They are monochrome: elements tint them with tintedPixmap.
enum class AppIconKind {
  cloudOff,
  refresh,
  chat,
  person,
  lock,
  visibility,
  visibilityOff,
  search,
  add,
  group,
};

QIcon appIcon(AppIconKind kind);

// `icon` at `size` logical pixels, every opaque pixel painted in `color`.
QPixmap tintedPixmap(const QIcon& icon, int size, const QColor& color, qreal devicePixelRatio);

}  // namespace qorvel
