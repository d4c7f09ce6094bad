/*
 * A scroll area whose preferred height is its content's height for a given width, letting a layout
 * size it to fit while still scrolling when squeezed.
 */
#include "design_system/widgets/fitting_scroll_area.h"

namespace qorvel {

FittingScrollArea::FittingScrollArea(QWidget* content, QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  // Resizable, so the content takes the viewport's width.
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  setWidget(content);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Height-for-width is set so layouts ask heightForWidth rather than using only sizeHint.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

int FittingScrollArea::heightForWidth(int width) const {
  const QWidget* content = widget();
  if (!content) return 0;
  // Content without height-for-width falls back to its size hint's height.
  return content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
}

QSize FittingScrollArea::sizeHint() const {
  const QWidget* content = widget();
  const int width = content ? content->sizeHint().width() : 0;
  return {width, heightForWidth(width)};
}

QSize FittingScrollArea::minimumSizeHint() const {
  // A zero minimum lets a short window squeeze the area, which then scrolls.
  return {0, 0};
}

}  // namespace qorvel
