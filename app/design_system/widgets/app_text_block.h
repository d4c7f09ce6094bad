#pragma once

#include "design_system/widgets/element_colors.h"

#include <QList>
#include <QPair>
#include <QTextLayout>
#include <QWidget>

namespace qorvel {

// Plain text in one font, its lines spaced at a multiple of their height (1.6 spaces them like
// "line-height: 160%"), optionally wrapped at word breaks; "\n" starts a new line. It sizes and
// draws like a rich-text QLabel with that line height, without a text document, and lays the
// text out again only for a width it has not just been asked about.
class AppTextBlock : public QWidget {
  Q_OBJECT

 public:
  AppTextBlock(const QString& text, const QFont& font, QWidget* parent = nullptr);

  const QString& text() const { return text_; }
  void setText(const QString& text);
  qreal lineHeight() const { return lineHeight_; }
  void setLineHeight(qreal factor);
  bool wordWrap() const { return wordWrap_; }
  void setWordWrap(bool on);
  // The theme colour the text is drawn in (onSurface unless set).
  void setColor(QColor ElementColors::*role);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _invalidate();
  // Breaks the text into lines of at most `width` and returns their height.
  qreal _breakLines(qreal width) const;

  QString text_;
  qreal lineHeight_ = 1.0;
  bool wordWrap_ = false;
  QColor ElementColors::*color_ = &ElementColors::onSurface;

  mutable QTextLayout layout_;
  mutable qreal brokenAt_ = -1;  // the width the lines are broken at, -1 before any
  mutable qreal brokenHeight_ = 0;
  mutable qreal widestLine_ = 0;
  mutable QSize hint_;
  mutable QSize minimumHint_;
  mutable QList<QPair<int, int>> heights_;  // a few widths asked for and their heights
};

}  // namespace qorvel
