#pragma once

#include "design_system/theme/app_theme.h"

#include <QImage>
#include <QWidget>

namespace qorvel::test {

// What a widget draws itself at `size`, over the current theme's surface, so that two widgets
// drawn this way compare pixel for pixel.
inline QImage drawnOverSurface(QWidget& widget, QSize size) {
  widget.resize(size);
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(AppTheme::current().colors.surface);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// Whether anything was drawn over the surface.
inline bool showsAnything(const QImage& drawn) {
  QImage surface(drawn.size(), drawn.format());
  surface.fill(AppTheme::current().colors.surface);
  return drawn != surface;
}

}  // namespace qorvel::test
