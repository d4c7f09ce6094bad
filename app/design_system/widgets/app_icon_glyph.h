#pragma once

#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/element_colors.h"

#include <QWidget>

namespace qorvel {

// One of the app's icons on its own, a square of the given size in a theme colour: the picture a
// label showing tintedPixmap() would show, tinted when first painted in a colour (so a theme switch
// needs no handling) and without the style sheet's label rules.
class AppIconGlyph : public QWidget {
  Q_OBJECT

 public:
  AppIconGlyph(AppIconKind kind, int size, QColor ElementColors::*color, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AppIconKind kind_;
  int size_;
  QColor ElementColors::*color_;
  TintedPixmapCache tinted_;
};

}  // namespace qorvel
