/*
 * A multi-line text field made of an optional label, a QPlainTextEdit and a counter label that
 * starts hidden. Every text change runs enforceLimit, syncCounter and fit in that order, so the
 * counter and the height always see the text after trimming. A change in the document's laid-out
 * size also refits, since a new width can change how lines wrap. Colours come from a stylesheet
 * and palettes that are rebuilt on each palette change.
 */
#include "design_system/widgets/app_text_area.h"

#include "design_system/theme/color_utils.h"
#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/element_text.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qorvel {

namespace {
constexpr int kPadding = 10;
}

AppTextArea::AppTextArea(QString label, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  // With an empty label no label widget is made, and label_ stays null; applyColors skips it.
  if (!label.isEmpty()) {
    label_ = new QLabel(label, this);
    label_->setObjectName(QStringLiteral("areaLabel"));
    label_->setFont(kText.bodySmall.font());
    label_->setContentsMargins(4, 0, 4, 0);
    column->addWidget(label_);
  }
  editor_ = new QPlainTextEdit(this);
  editor_->setFont(kText.bodyLarge.font());
  editor_->setAccessibleName(label);
  // Tab moves focus to the next widget instead of typing a tab character.
  editor_->setTabChangesFocus(true);
  editor_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The padding lives in the document margin, which is why fit adds kPadding twice to the height.
  editor_->document()->setDocumentMargin(kPadding);
  editor_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Focusing the area hands focus to the editor.
  setFocusProxy(editor_);
  column->addWidget(editor_);
  counter_ = new QLabel(this);
  counter_->setObjectName(QStringLiteral("counterText"));
  counter_->setFont(kText.bodySmall.font());
  counter_->setAlignment(Qt::AlignRight);
  counter_->setContentsMargins(4, 0, 4, 0);
  counter_->hide();
  column->addWidget(counter_);
  connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
    enforceLimit();
    syncCounter();
    fit();
  });
  // Resizing re-wraps the text without any textChanged, so the height is refitted here too.
  connect(editor_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
          this, [this] { fit(); });
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  applyColors();
  fit();
}

QString AppTextArea::text() const {
  return editor_->toPlainText();
}

void AppTextArea::setText(const QString& text) {
  editor_->setPlainText(text);
  // setPlainText emits textChanged while the cursor is still at 0, so enforceLimit has nothing
  // before the cursor to cut and trims an over-long text from its end instead.
  editor_->moveCursor(QTextCursor::End);
}

void AppTextArea::setHint(const QString& hint) {
  editor_->setPlaceholderText(hint);
}

void AppTextArea::setLines(int minLines, int maxLines) {
  // Both bounds are clamped: setLines(0, 0) gives 1 and 1, and setLines(3, 2) gives 3 and 3.
  minLines_ = std::max(1, minLines);
  maxLines_ = std::max(minLines_, maxLines);
  fit();
}

void AppTextArea::setMaxLength(int maxLength, bool showCounter) {
  // A negative length turns the limit off; syncCounter then returns early and leaves the counter's
  // last text in place.
  maxLength_ = maxLength;
  counter_->setVisible(showCounter);
  enforceLimit();
  syncCounter();
}

QString AppTextArea::counterText() const {
  // A hidden counter reports an empty string.
  return counter_->isHidden() ? QString() : counter_->text();
}

void AppTextArea::enforceLimit() {
  // Removing text emits textChanged, which calls back into this method; the flag stops that nested
  // call.
  if (enforcing_ || maxLength_ < 0) return;
  // characterCount includes the document's closing paragraph separator, hence the minus one.
  const int overflow = int(editor_->document()->characterCount() - 1) - maxLength_;
  if (overflow <= 0) return;
  enforcing_ = true;
  // What was just typed or pasted sits before the cursor: that is what goes.
  QTextCursor cursor = editor_->textCursor();
  const int end = cursor.position();
  // Worked case: limit 10, eight characters, five pasted at the end makes 13. The overflow is 3,
  // the cursor is at 13, and positions 10 to 13 are cut, keeping the first two pasted characters.
  const int start = std::max(0, end - overflow);
  cursor.setPosition(start);
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  const int still = int(editor_->document()->characterCount() - 1) - maxLength_;
  // When fewer characters sit before the cursor than the overflow, the rest is cut from the end of
  // the text.
  if (still > 0) {
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, still);
    cursor.removeSelectedText();
  }
  enforcing_ = false;
}

void AppTextArea::syncCounter() {
  if (maxLength_ < 0) return;
  counter_->setText(QStringLiteral("%1/%2").arg(editor_->toPlainText().size()).arg(maxLength_));
}

void AppTextArea::fit() {
  const int line = editor_->fontMetrics().lineSpacing();
  // Height outside the lines: the frame on both sides, the document margin on both sides, and 2 px
  // more.
  const int frame = editor_->frameWidth() * 2 + kPadding * 2 + 2;
  int lines = 0;
  for (QTextBlock b = editor_->document()->begin(); b.isValid(); b = b.next()) {
    // A block not yet laid out, or with no lines, counts as one line.
    lines += b.layout() && b.layout()->lineCount() > 0 ? b.layout()->lineCount() : 1;
  }
  // Worked case: line spacing 20 and five lines with limits 1 to 3 shows 3 lines, 60 px plus the
  // frame, and turns on the scroll bar as needed.
  const int shown = std::clamp(lines, minLines_, maxLines_);
  const int height = shown * line + frame;
  if (editor_->height() != height) editor_->setFixedHeight(height);
  editor_->setVerticalScrollBarPolicy(lines > maxLines_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void AppTextArea::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyColors();
  QWidget::changeEvent(event);
}

void AppTextArea::applyColors() {
  const ElementColors c = elementColors(this);
  // Stylesheet padding is zero because the document margin already supplies it.
  editor_->setStyleSheet(
      QStringLiteral("QPlainTextEdit { background-color: %1; color: %2; border: 1px solid %3; "
                     "border-radius: 4px; padding: 0px; }"
                     "QPlainTextEdit:focus { border: 1.5px solid %4; }")
          .arg(c.surfaceContainerHigh.name(QColor::HexArgb), c.onSurface.name(QColor::HexArgb),
               c.line.name(QColor::HexArgb), c.primary.name(QColor::HexArgb)));
  QPalette p = editor_->palette();
  p.setColor(QPalette::PlaceholderText, c.onSurfaceVariant);
  // The selection is drawn in the primary colour at 40 % opacity.
  p.setColor(QPalette::Highlight, withOpacity(c.primary, 0.4));
  editor_->setPalette(p);
  for (QLabel* label : {label_, counter_}) {
    if (!label) continue;
    QPalette lp = label->palette();
    lp.setColor(QPalette::WindowText, c.onSurfaceVariant);
    label->setPalette(lp);
  }
}

}  // namespace qorvel
