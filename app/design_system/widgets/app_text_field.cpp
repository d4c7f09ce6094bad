/*
 * Builds a form field as a column: a fixed-height box, an error line, and a helper row created
 * only when needed. The box (AppTextFieldBox) paints the fill, border, icon and floating label,
 * and positions the QLineEdit and optional suffix button inside itself. Text changes in the
 * editor, and the focus changes caught by the field's event filter, drive syncFloat, which moves
 * floatProgress_ between 0 (label resting in the middle) and 1 (label floated) and repaints the
 * box. validate() stores the validator's error, and the error line, border colour and label colour
 * all read it. Enter runs submit() through guarded.
 */
#include "design_system/widgets/app_text_field.h"

#include "base/async/detached.h"
#include "design_system/theme/color_utils.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/element_text.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace qorvel {

namespace {

// The box's fixed height; the label positions in paintEvent and the editor's y of 24 with height
// 24 all fit inside these 56 pixels.
constexpr int kBoxHeight = 56;
constexpr int kIconSize = 24;
constexpr qreal kRadius = 4;  // the theme's field corner

}  // namespace

// The box: fill, border and floating label; positions the editor, icon and suffix.
class AppTextFieldBox : public QWidget {
 public:
  explicit AppTextFieldBox(AppTextField* field) : QWidget(field), field_(field) {
    setFixedHeight(kBoxHeight);
    setCursor(Qt::IBeamCursor);
  }

  // Without an icon the text starts 16 pixels in; with one it starts after a 12-pixel margin, the
  // 24-pixel icon and a 16-pixel gap, at 52. The label and editor share this left edge.
  int textLeft() const { return field_->icon_.isNull() ? 16 : 12 + kIconSize + 16; }
  // With a suffix the text column stops 4 pixels before the suffix's x, so that geometry must be
  // current before this is read.
  int textRight() const { return field_->suffix_ ? field_->suffix_->x() - 4 : width() - 16; }

  void place() {
    // The suffix is placed first because the editor's width below comes from textRight(), which
    // reads the suffix's x.
    if (auto* suffix = field_->suffix_) {
      // The suffix gets its size hint capped at 44x44, sits 6 pixels from the right edge and is
      // centred vertically.
      const QSize s = suffix->sizeHint().boundedTo(QSize(44, 44));
      suffix->setGeometry(width() - 6 - s.width(), (height() - s.height()) / 2, s.width(),
                          s.height());
    }
    // QLineEdit keeps a 2-pixel inner margin; line the text up with the label.
    field_->editor_->setGeometry(textLeft() - 2, 24, qMax(0, textRight() - textLeft() + 2), 24);
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }

  // A press anywhere in the box, label and padding included, focuses the editor; the editor's
  // FocusIn then floats the label through the field's event filter.
  void mousePressEvent(QMouseEvent*) override { field_->editor_->setFocus(Qt::MouseFocusReason); }

  void paintEvent(QPaintEvent*) override {
    const ElementColors c = elementColors(this);
    const bool focused = field_->editor_->hasFocus();
    // error_ is set only by validate(), so the error colours stay until the next validation.
    const bool failed = field_->error_.has_value();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // Error takes precedence over focus, for the border here and for the label colour below.
    const qreal borderWidth = focused ? 1.5 : 1.0;
    // Opaque, so the rounded outline's many spans are filled inline, not by the painter's pool.
    const QColor border = failed ? c.error : focused ? c.primary : blendedOver(c.line, c.surfaceContainerHigh);
    // Half the pen width is inset so the whole stroke stays inside the widget: 0.75 pixels when
    // focused, 0.5 otherwise.
    const qreal inset = borderWidth / 2;
    p.setPen(QPen(border, borderWidth));
    p.setBrush(c.surfaceContainerHigh);
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kRadius, kRadius);

    if (!field_->icon_.isNull()) {
      // Tinted once per colour: the box repaints at every focus change and every step of the
      // label's motion.
      p.drawPixmap(
          QPointF(12, (height() - kIconSize) / 2.0),
          tintedIcon_.pixmap(field_->icon_, kIconSize, c.onSurfaceVariant, devicePixelRatioF()));
    }

    // The label sits in the middle while the field is empty and unfocused, and
    // floats above the text otherwise.
    const qreal t = field_->floatProgress_;
    QFont f = kText.bodyLarge.font();
    // Size, top and line height interpolate on t. At t=0 the label is 16 px in a 24-px line from y
    // 16, centred in the 56-px box. At t=1 it is 12 px in an 18-px line from y 6, above the editor
    // at y 24. At t=0.5 it is 14 px in a 21-px line from y 11.
    f.setPixelSize(qRound(16 - 4 * t));
    p.setFont(f);
    p.setPen(failed ? c.error : focused ? c.primary : c.onSurfaceVariant);
    const qreal top = 16 * (1 - t) + 6 * t;
    const qreal lineHeight = 24 * (1 - t) + 18 * t;
    const QRectF labelBox(textLeft(), top, textRight() - textLeft(), lineHeight);
    // Elided to the text column's width, so the label never runs under the suffix.
    p.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(f).elidedText(field_->label_, Qt::ElideRight, int(labelBox.width())));
  }

 private:
  // The owning field, which is also the parent; friendship lets the box read its private members.
  AppTextField* field_;
  TintedPixmapCache tintedIcon_;
};

AppTextField::AppTextField(QString label, QIcon icon, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), icon_(std::move(icon)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  // The box must exist before the editor, which is made its child and positioned by hand in
  // place(), not by the layout.
  auto* box = new AppTextFieldBox(this);
  box_ = box;
  editor_ = new QLineEdit(box);
  editor_->setFrame(false);
  editor_->setFont(kText.bodyLarge.font());
  editor_->setAccessibleName(label_);
  // The box draws the frame; the editor only holds the text.
  editor_->setStyleSheet(QStringLiteral(
      "QLineEdit { background: transparent; border: none; padding: 0px; margin: 0px; }"));
  // The filter watches only the editor's focus changes, which float or lower the label.
  editor_->installEventFilter(this);
  // Focusing the field (at start, in the tab order) focuses its editor.
  setFocusProxy(editor_);
  layout->addWidget(box_);

  // Plain text, so a validator's message is shown literally.
  errorLabel_ = new QLabel(this);
  errorLabel_->setFont(kText.bodySmall.font());
  errorLabel_->setContentsMargins(16, 0, 16, 0);
  errorLabel_->setWordWrap(true);
  errorLabel_->setTextFormat(Qt::PlainText);
  errorLabel_->hide();
  layout->addWidget(errorLabel_);

  // Each animation value becomes floatProgress_ and triggers a box repaint, so the label moves
  // over 150 ms.
  floatAnimation_.setDuration(150);
  floatAnimation_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&floatAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    floatProgress_ = v.toReal();
    box_->update();
  });
  // Each edit can float the label and refreshes the "n/max" counter.
  connect(editor_, &QLineEdit::textChanged, this, [this] {
    syncFloat(true);
    syncHelper();
  });
  connect(editor_, &QLineEdit::returnPressed, this, [this] { guarded([this] { submit(); }); });
  // The height follows the layout's fixed children; only the width stretches.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Called last because it writes the editor's and error label's palettes; helperRow_ is still
  // null here, so the helper labels are skipped.
  applyColors();
}

QString AppTextField::text() const {
  return editor_->text();
}

void AppTextField::setText(const QString& text) {
  editor_->setText(text);
}

// The previous suffix is deleted; passing null leaves no suffix. The new button is reparented to
// the box so place() can position it and narrow the editor.
void AppTextField::setSuffixButton(QAbstractButton* button) {
  delete suffix_;
  suffix_ = button;
  if (suffix_) {
    suffix_->setParent(box_);
    suffix_->show();
  }
  static_cast<AppTextFieldBox*>(box_)->place();
}

void AppTextField::setValidator(AppFieldValidator validator) {
  validator_ = std::move(validator);
}

void AppTextField::setTextInputAction(AppTextInputAction action) {
  action_ = action;
}

void AppTextField::setObscure(bool obscure) {
  editor_->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
}

void AppTextField::setOnSubmitted(std::function<void(const QString&)> onSubmitted) {
  onSubmitted_ = std::move(onSubmitted);
}

void AppTextField::setHint(const QString& hint) {
  hint_ = hint;
  // A non-animated sync, so a pending label motion is cut short and the label jumps to its target
  // along with the placeholder.
  syncFloat(false);
}

// The row is built once, on first need, and appended after the error label, so the order is box,
// error line, helper row. applyColors runs again to colour the new labels.
void AppTextField::ensureHelperRow() {
  if (helperRow_) return;
  helperRow_ = new QWidget(this);
  auto* row = new QHBoxLayout(helperRow_);
  row->setContentsMargins(16, 0, 16, 0);
  row->setSpacing(8);
  helperLabel_ = new QLabel(helperRow_);
  helperLabel_->setObjectName(QStringLiteral("helperText"));
  helperLabel_->setFont(kText.bodySmall.font());
  helperLabel_->setTextFormat(Qt::PlainText);
  helperLabel_->setWordWrap(true);
  row->addWidget(helperLabel_, 1);
  counterLabel_ = new QLabel(helperRow_);
  counterLabel_->setObjectName(QStringLiteral("counterText"));
  counterLabel_->setFont(kText.bodySmall.font());
  counterLabel_->hide();
  row->addWidget(counterLabel_, 0, Qt::AlignRight | Qt::AlignTop);
  static_cast<QVBoxLayout*>(layout())->addWidget(helperRow_);
  applyColors();
}

void AppTextField::setHelperText(const QString& helper) {
  ensureHelperRow();
  helperLabel_->setText(helper);
  syncHelper();
}

// When no counter is wanted and no row exists, only the editor's limit changes. Otherwise the row
// is made or reused and the counter's visibility follows showCounter.
void AppTextField::setMaxLength(int maxLength, bool showCounter) {
  editor_->setMaxLength(maxLength);
  if (!showCounter && !helperRow_) return;
  ensureHelperRow();
  counterLabel_->setVisible(showCounter);
  syncHelper();
}

QString AppTextField::counterText() const {
  // isHidden() rather than isVisible(), so the counter's text is reported even while the field
  // itself is not shown.
  return counterLabel_ && !counterLabel_->isHidden() ? counterLabel_->text() : QString();
}

void AppTextField::syncHelper() {
  if (!helperRow_) return;
  // For example, 3 characters with a limit of 20 give "3/20". The counter is kept current even
  // while it is hidden.
  counterLabel_->setText(
      QStringLiteral("%1/%2").arg(editor_->text().size()).arg(editor_->maxLength()));
  // An error line takes the helper's place, the counter stays.
  helperLabel_->setVisible(!error_.has_value());
}

bool AppTextField::validate() {
  // With no validator the text always passes. The error line, the helper's visibility and the
  // box's colours are all refreshed from the new result.
  error_ = validator_ ? validator_(editor_->text()) : std::nullopt;
  errorLabel_->setText(error_.value_or(QString()));
  errorLabel_->setVisible(error_.has_value());
  syncHelper();
  box_->update();
  return !error_.has_value();
}

void AppTextField::submit() {
  // The focus chain is walked from the editor, skipping widgets without Tab focus or that are
  // disabled or hidden, and the walk stops if it comes back around to the editor. The callback
  // below runs for both actions, after the focus has moved.
  if (action_ == AppTextInputAction::next) {
    // Like Tab: on to the next field that takes keyboard focus.
    QWidget* next = editor_->nextInFocusChain();
    while (next && next != editor_ &&
           !((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisible())) {
      next = next->nextInFocusChain();
    }
    if (next && next != editor_) next->setFocus(Qt::TabFocusReason);
  }
  if (onSubmitted_) onSubmitted_(editor_->text());
}

void AppTextField::syncFloat(bool animate) {
  // The frame shows focus too: repaint even when the label stays where it is.
  box_->update();
  // Floated while the editor has focus or holds text; lowered only when both are false.
  const qreal target = (editor_->hasFocus() || !editor_->text().isEmpty()) ? 1.0 : 0.0;
  // The hint would sit under the resting label: it shows only once the label floats.
  editor_->setPlaceholderText(target == 1.0 ? hint_ : QString());
  // Without animation, or while the field is not visible, the progress jumps straight to the
  // target.
  if (!animate || !isVisible()) {
    floatAnimation_.stop();
    floatProgress_ = target;
    box_->update();
    return;
  }
  // Already at the target and not moving, so there is nothing to do. A motion running the other
  // way restarts from the current progress, so reversing mid-motion is smooth.
  if (floatProgress_ == target && floatAnimation_.state() != QAbstractAnimation::Running) return;
  floatAnimation_.stop();
  floatAnimation_.setStartValue(floatProgress_);
  floatAnimation_.setEndValue(target);
  floatAnimation_.start();
}

bool AppTextField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_ &&
      (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    syncFloat(true);
  }
  // The base result is returned, so the editor still receives every event.
  return QWidget::eventFilter(watched, event);
}

void AppTextField::changeEvent(QEvent* event) {
  // A palette change can switch the theme, so the colours are derived again.
  if (event->type() == QEvent::PaletteChange) applyColors();
  QWidget::changeEvent(event);
}

void AppTextField::applyColors() {
  const ElementColors c = elementColors(this);
  QPalette p = editor_->palette();
  p.setColor(QPalette::Text, c.onSurface);
  p.setColor(QPalette::Highlight, withOpacity(c.primary, 0.4));
  p.setColor(QPalette::HighlightedText, c.onSurface);
  editor_->setPalette(p);
  QPalette e = errorLabel_->palette();
  e.setColor(QPalette::WindowText, c.error);
  errorLabel_->setPalette(e);
  if (helperRow_) {
    QPalette h = helperLabel_->palette();
    h.setColor(QPalette::WindowText, c.onSurfaceVariant);
    helperLabel_->setPalette(h);
    counterLabel_->setPalette(h);
  }
  // The palette is read again here, so the text and selection colours set above are kept.
  QPalette hint = editor_->palette();
  hint.setColor(QPalette::PlaceholderText, c.onSurfaceVariant);
  editor_->setPalette(hint);
  box_->update();
}

bool validateAppFields(std::initializer_list<AppTextField*> fields) {
  bool valid = true;
  // validate() is called before "&& valid", so every field runs and shows its own error even after
  // an earlier one has failed.
  for (AppTextField* field : fields) valid = field->validate() && valid;
  return valid;
}

}  // namespace qorvel
