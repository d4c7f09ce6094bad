#pragma once

#include <QProxyStyle>

namespace qorvel {

// Fusion with the theme's behaviour hints (tooltips after 500 ms); the look
// itself comes from the palette and the generated style sheet, except the
// check box, whose Fusion outline vanishes on a dark surface.
class AppStyle : public QProxyStyle {
  Q_OBJECT

 public:
  AppStyle();

  int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  using QProxyStyle::polish;
  void polish(QWidget* widget) override;
};

}  // namespace qorvel
