#pragma once

#include <QScrollArea>

namespace qorvel {

// A vertical scroll area that asks to be as tall as its content at its width, so a sheet around
// it is no taller than needed, and scrolls when it is given less (a short window) instead of
// squeezing the content.
class FittingScrollArea : public QScrollArea {
 public:
  explicit FittingScrollArea(QWidget* content, QWidget* parent = nullptr);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
};

}  // namespace qorvel
