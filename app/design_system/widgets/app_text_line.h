#pragma once

#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/text_line.h"

#include <QWidget>

namespace qorvel {

// One line of plain text in one font and a theme colour, sized and drawn like a plain-text QLabel
// that does not wrap (left and vertically centred unless aligned otherwise). It lays its text out
// once, not for every size question, and as a plain widget the style sheet's label and frame
// rules never have to be matched against it.
class AppTextLine : public QWidget {
  Q_OBJECT

 public:
  AppTextLine(const QString& text, const QFont& font, QWidget* parent = nullptr);

  const QString& text() const { return line_.text(); }
  void setText(const QString& text);
  void setAlignment(Qt::Alignment alignment);
  // The theme colour the text is drawn in (onSurface unless set).
  void setColor(QColor ElementColors::*role);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  TextLine line_;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
  QColor ElementColors::*color_ = &ElementColors::onSurface;
};

}  // namespace qorvel
