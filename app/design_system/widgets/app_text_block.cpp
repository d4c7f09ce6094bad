/*
 * Paints static text through one QTextLayout so that a wrapped block can answer heightForWidth.
 * _breakLines lays the text out for a width and remembers only the last width it used. sizeHint,
 * minimumSizeHint and heightForWidth each cache their answers until _invalidate clears them on any
 * change of text, line height, wrapping or font. Painting re-breaks at the widget's own width and
 * draws in the element colour chosen by setColor.
 */
#include "design_system/widgets/app_text_block.h"

#include "design_system/widgets/static_text_accessibility.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLine>
#include <QTextOption>

#include <cmath>

namespace qorvel {

namespace {

constexpr qreal kUnlimited = QWIDGETSIZE_MAX;
constexpr int kRememberedHeights = 4;

// A single QTextLayout paragraph does not break at '\n', so newlines become line separators, which
// it does break at.
QString laidOutText(const QString& text) {
  QString shaped = text;
  shaped.replace(QLatin1Char('\n'), QChar::LineSeparator);
  return shaped;
}

}  // namespace

AppTextBlock::AppTextBlock(const QString& text, const QFont& font, QWidget* parent)
    : QWidget(parent), text_(text) {
  registerStaticTextAccessibility();
  layout_.setText(laidOutText(text_));
  setFont(font);
  // The layout takes this->font() after setFont, so it uses the font as the widget resolved it.
  layout_.setFont(this->font());
  setWordWrap(false);
  setAccessibleName(text_);
}

void AppTextBlock::setText(const QString& text) {
  // Same text returns early, so no layout or geometry update happens.
  if (text == text_) return;
  text_ = text;
  layout_.setText(laidOutText(text_));
  setAccessibleName(text_);
  _invalidate();
}

void AppTextBlock::setLineHeight(qreal factor) {
  if (factor == lineHeight_) return;
  lineHeight_ = factor;
  _invalidate();
}

void AppTextBlock::setWordWrap(bool on) {
  wordWrap_ = on;
  QTextOption option;
  option.setWrapMode(on ? QTextOption::WordWrap : QTextOption::ManualWrap);
  layout_.setTextOption(option);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(on);
  setSizePolicy(policy);
  _invalidate();
}

// A pointer to an ElementColors member; it is resolved on every paint, so a theme change shows
// without calling this again.
void AppTextBlock::setColor(QColor ElementColors::*role) {
  color_ = role;
  update();
}

void AppTextBlock::_invalidate() {
  brokenAt_ = -1;
  hint_ = QSize();
  minimumHint_ = QSize();
  heights_.clear();
  updateGeometry();
  update();
}

qreal AppTextBlock::_breakLines(qreal width) const {
  // Only the last width is remembered, so alternating widths re-lay out every time.
  if (width == brokenAt_) return brokenHeight_;
  qreal y = 0;
  qreal widest = 0;
  layout_.beginLayout();
  for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
    // Leading is counted in each line's height, so spacing matches the font's full line step.
    line.setLeadingIncluded(true);
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    widest = qMax(widest, line.naturalTextWidth());
    // Steps on Qt's 1/64-pixel grid, so the lines fall where a text document puts them.
    y += std::floor(line.height() * lineHeight_ * 64) / 64;
  }
  layout_.endLayout();
  brokenAt_ = width;
  brokenHeight_ = y;
  widestLine_ = widest;
  return y;
}

QSize AppTextBlock::sizeHint() const {
  if (hint_.isValid()) return hint_;
  if (wordWrap_) {
    // With no width to fit, a shape near 5:3, found as a rich-text label finds it.
    const int widest = 80 * QFontMetrics(font()).horizontalAdvance(QLatin1Char('x'));
    int width = widest;
    qreal height = _breakLines(width);
    // Worked case with 'x' 8 px wide: widest is 640. If one line is 20 px tall, width becomes
    // √(5·20·640/3) ≈ 146; if that wraps to 100 px, 146·3 < 500 is too tall, so width widens to
    // √(2·100·146) ≈ 170.
    width = qMin(int(std::sqrt(5 * height * width / 3)), widest);
    height = _breakLines(width);
    if (width * 3 < 5 * height) {
      width = qMin(int(std::sqrt(2 * height * width)), widest);
      _breakLines(width);
    }
    // A last break at the widest line's own width shrinks the hint to the text actually laid out.
    _breakLines(widestLine_);
  } else {
    _breakLines(kUnlimited);
  }
  hint_ = QSize(qCeil(widestLine_), qCeil(brokenHeight_));
  return hint_;
}

QSize AppTextBlock::minimumSizeHint() const {
  if (!wordWrap_) return sizeHint();
  if (minimumHint_.isValid()) return minimumHint_;
  // As narrow as its widest unbreakable piece, as tall as its unwrapped lines.
  const int hintHeight = sizeHint().height();
  const int unwrapped = qCeil(_breakLines(kUnlimited));
  // minimumWidth, read after a layout pass, is the widest piece that cannot be broken; the height
  // is the unwrapped height, never more than the hint's.
  minimumHint_ = QSize(qCeil(layout_.minimumWidth()), qMin(unwrapped, hintHeight));
  return minimumHint_;
}

int AppTextBlock::heightForWidth(int width) const {
  if (!wordWrap_) return QWidget::heightForWidth(width);
  for (const auto& [known, height] : heights_) {
    if (known == width) return height;
  }
  const int height = qCeil(_breakLines(width));
  // Up to four widths are remembered; a fifth evicts the oldest.
  if (heights_.size() == kRememberedHeights) heights_.removeFirst();
  heights_.append({width, height});
  return height;
}

void AppTextBlock::paintEvent(QPaintEvent*) {
  // The size-hint methods may have left the layout broken at some other width, so it is broken
  // again at the width being painted.
  _breakLines(wordWrap_ ? width() : kUnlimited);
  QPainter painter(this);
  painter.setPen(elementColors(this).*color_);
  layout_.draw(&painter, QPointF(0, 0));
}

void AppTextBlock::changeEvent(QEvent* event) {
  // A new font changes every line, so the layout takes it and all caches are cleared.
  if (event->type() == QEvent::FontChange) {
    layout_.setFont(font());
    _invalidate();
  }
  QWidget::changeEvent(event);
}

}  // namespace qorvel
