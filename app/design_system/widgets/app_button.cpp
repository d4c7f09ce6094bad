/*
 * Draws two push buttons by hand with QPainter: AppButton, with three colour variants, an optional
 * icon and a busy spinner, and AppTextButton, a label with no fill. Each runs its stored action on
 * clicked only when one is set, and is disabled while the action is missing; AppButton is also
 * disabled while busy. Each paint reads the theme colours again, then stacks fill and border, a
 * hover or press layer and a keyboard focus ring, with the content on top. Whether the ring shows
 * depends on the focus reason recorded in focusInEvent.
 */
#include "design_system/widgets/app_button.h"

#include "base/async/detached.h"
#include "design_system/theme/color_utils.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/app_progress_spinner.h"
#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/element_text.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

namespace qorvel {

namespace {

// Height of every button, and also the floor for its width, so a one-character label still gives
// at least a 44 by 44 target.
constexpr int kMinHeight = 44;
// Space on each side of the content; sizeHint adds it twice.
constexpr int kPadding = 24;
constexpr int kIconSize = 18;
constexpr int kIconGap = 8;
constexpr int kSpinnerSize = 20;
constexpr qreal kRadius = 4;  // the theme's button corner

// The three colours a face is drawn with, chosen by faceFor from the variant and the enabled
// state.
struct Face {
  QColor background;  // transparent for outlined
  QColor foreground;
  QColor border;  // transparent for filled
};

// Disabled faces drop the variant's own colours: the outlined one keeps only a faint border, the
// filled ones get a faint fill, and all draw the label at 38% of onSurface.
Face faceFor(AppButtonVariant variant, bool enabled, const ElementColors& c) {
  if (!enabled) {
    const QColor bg = variant == AppButtonVariant::secondary ? QColor(Qt::transparent)
                                                             : withOpacity(c.onSurface, 0.12);
    const QColor border = variant == AppButtonVariant::secondary ? withOpacity(c.onSurface, 0.12)
                                                                 : QColor(Qt::transparent);
    return {bg, withOpacity(c.onSurface, 0.38), border};
  }
  switch (variant) {
    case AppButtonVariant::primary:
      return {c.filledButton, c.onFilledButton, Qt::transparent};
    case AppButtonVariant::secondary:
      return {Qt::transparent, c.primary, c.outline};
    case AppButtonVariant::danger:
      return {c.error, c.onError, Qt::transparent};
  }
  // Reached only for a value outside the enum; the Face then holds default QColors.
  return {};
}

void paintStateLayer(QPainter& p, const QRectF& box, qreal radius, const QColor& foreground,
                     bool hovered, bool pressed) {
  // Pressed wins over hover, at 12% against 8% of the foreground laid over the face; with neither,
  // nothing is drawn.
  const double opacity = pressed ? 0.12 : hovered ? 0.08 : 0.0;
  if (opacity == 0.0) return;
  p.setPen(Qt::NoPen);
  p.setBrush(withOpacity(foreground, opacity));
  p.drawRoundedRect(box, radius, radius);
}

// The ring shows only when the keyboard moved the focus here.
bool byKeyboard(const QFocusEvent* event) {
  // Mouse clicks and window activation give other reasons, so they leave the ring off.
  return event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
         event->reason() == Qt::ShortcutFocusReason;
}

void paintFocusRing(QPainter& p, const QRectF& box, qreal radius, const QColor& color) {
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(color, 2));
  // The 2-pixel pen straddles the path, so insetting it by 1 keeps the whole ring inside the
  // widget.
  p.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
}

}  // namespace

AppButton::AppButton(QString label, std::function<void()> onPressed, AppButtonVariant variant,
                     QWidget* parent)
    : QAbstractButton(parent),
      labelLine_(label, kText.labelLarge.font()),
      onPressed_(std::move(onPressed)),
      variant_(variant) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(label);
  // The timer only asks for a repaint about every 16 ms; the spinner's position comes from
  // spinnerClock_, so late frames don't slow it down.
  spinnerFrame_.setInterval(16);
  connect(&spinnerFrame_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
  connect(this, &QAbstractButton::clicked, this, [this] {
    // A busy button takes no presses even if a click slips through.
    if (busy_ || !onPressed_) return;
    // The action is copied before it runs, so it may call setOnPressed and replace onPressed_
    // without destroying the function that is executing.
    auto action = onPressed_;
    guarded(action, "AppButton");
  });
  // Disables the button at once when no action was given.
  refreshEnabled();
}

void AppButton::setLabel(const QString& label) {
  labelLine_.setText(label);
  setAccessibleName(label);
  // The size hint depends on the label width, so layouts must be told.
  updateGeometry();
  update();
}

void AppButton::setOnPressed(std::function<void()> onPressed) {
  onPressed_ = std::move(onPressed);
  refreshEnabled();
}

void AppButton::setVariant(AppButtonVariant variant) {
  variant_ = variant;
  update();
}

void AppButton::setBusy(bool busy) {
  busy_ = busy;
  if (busy_) {
    // The clock restarts each time busy is set, so the spinner always begins at the same phase,
    // including on a repeated setBusy(true).
    spinnerClock_.start();
    spinnerFrame_.start();
  } else {
    // No more repaints are asked for once busy ends.
    spinnerFrame_.stop();
  }
  // Busy also disables the button, so QAbstractButton emits no clicked while the spinner shows.
  refreshEnabled();
}

void AppButton::setButtonIcon(const QIcon& icon) {
  icon_ = icon;
  updateGeometry();
  update();
}

void AppButton::refreshEnabled() {
  // Enabled exactly when there is an action and no busy state; the constructor, setOnPressed and
  // setBusy all end here.
  setEnabled(onPressed_ != nullptr && !busy_);
  update();
}

QSize AppButton::sizeHint() const {
  // The width follows the label also while busy, so the layout keeps still.
  int width = qRound(labelLine_.size().width()) + 2 * kPadding;
  // For a 100-pixel label: 100 + 48 = 148; with an icon, 148 + 18 + 8 - 8 = 166. The height is
  // always 44.
  if (!icon_.isNull()) width += kIconSize + kIconGap - 8;
  return {qMax(width, kMinHeight), kMinHeight};
}

void AppButton::focusInEvent(QFocusEvent* e) {
  // Recorded before the base handler, which schedules the repaint that reads it.
  keyboardFocus_ = byKeyboard(e);
  QAbstractButton::focusInEvent(e);
}

void AppButton::focusOutEvent(QFocusEvent* e) {
  keyboardFocus_ = false;
  QAbstractButton::focusOutEvent(e);
}

void AppButton::paintEvent(QPaintEvent*) {
  // Colours are fetched on every paint, so a theme change shows on the next repaint without extra
  // wiring.
  const ElementColors colors = elementColors(this);
  // Busy keeps the enabled look's colours dimmed like any disabled button.
  const Face face = faceFor(variant_, isEnabled(), colors);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect());

  // A fully transparent border means no outline at all, as for the enabled filled variants.
  p.setPen(face.border.alpha() ? QPen(face.border, 1) : Qt::NoPen);
  p.setBrush(face.background);
  // The half-pixel inset puts a 1-pixel border on pixel centres, so it is crisp and not half
  // clipped at the edge.
  p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
  if (isEnabled()) paintStateLayer(p, box, kRadius, face.foreground, underMouse(), isDown());
  if (hasFocus() && keyboardFocus_ && isEnabled()) {
    paintFocusRing(p, box, kRadius,
                   variant_ == AppButtonVariant::secondary ? colors.primary : face.foreground);
  }

  if (busy_) {
    const QRectF spinner(box.center().x() - kSpinnerSize / 2.0,
                         box.center().y() - kSpinnerSize / 2.0, kSpinnerSize, kSpinnerSize);
    // Stroke width 2; the elapsed milliseconds set the spinner's phase. The return below skips
    // icon and label.
    paintSpinner(p, spinner, 2, face.foreground, spinnerClock_.elapsed());
    return;
  }

  const qreal textWidth = labelLine_.size().width();
  const bool withIcon = !icon_.isNull();
  const qreal contentWidth = textWidth + (withIcon ? kIconSize + kIconGap : 0);
  // Icon and label are centred as one block: a 100-pixel label with an icon makes 126, so in a
  // 166-wide button x starts at 83 - 63 = 20 and the label at 46.
  qreal x = box.center().x() - contentWidth / 2;
  if (withIcon) {
    // The icon is recoloured to the face's foreground at the screen's pixel ratio, so it matches
    // the label in every state.
    const QPixmap pm = tintedPixmap(icon_, kIconSize, face.foreground, devicePixelRatioF());
    p.drawPixmap(QPointF(x, box.center().y() - kIconSize / 2.0), pm);
    x += kIconSize + kIconGap;
  }
  p.setPen(face.foreground);
  labelLine_.draw(p, QRectF(x, box.top(), textWidth + 1, box.height()),
                  Qt::AlignVCenter | Qt::AlignLeft);
}

AppTextButton::AppTextButton(QString label, std::function<void()> onPressed, QWidget* parent)
    : QAbstractButton(parent),
      onPressed_(std::move(onPressed)),
      textLine_(label, kText.labelLarge.font()) {
  // The label lives both in QAbstractButton's text() and in textLine_; sizeHint and paintEvent
  // copy text() into textLine_, so a later setText is picked up.
  setText(label);
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // There is no setter for the action, so a button built without one stays disabled.
  setEnabled(onPressed_ != nullptr);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (!onPressed_) return;
    auto action = onPressed_;
    guarded(action, "AppTextButton");
  });
}

QSize AppTextButton::sizeHint() const {
  textLine_.setText(text());
  // 16 pixels on each side of the text, and never less than 44 in either direction.
  return {qMax(qRound(textLine_.size().width()) + 32, kMinHeight), kMinHeight};
}

void AppTextButton::focusInEvent(QFocusEvent* e) {
  keyboardFocus_ = byKeyboard(e);
  QAbstractButton::focusInEvent(e);
}

void AppTextButton::focusOutEvent(QFocusEvent* e) {
  keyboardFocus_ = false;
  QAbstractButton::focusOutEvent(e);
}

void AppTextButton::paintEvent(QPaintEvent*) {
  const ElementColors colors = elementColors(this);
  // No fill or border: only the text colour marks the state, 38% of onSurface when disabled.
  const QColor fg = isEnabled() ? colors.primary : withOpacity(colors.onSurface, 0.38);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect());
  if (isEnabled()) paintStateLayer(p, box, kRadius, fg, underMouse(), isDown());
  // Unlike AppButton, the ring is always in the primary colour.
  if (hasFocus() && keyboardFocus_ && isEnabled()) paintFocusRing(p, box, kRadius, colors.primary);
  p.setPen(fg);
  textLine_.setText(text());
  textLine_.draw(p, box, Qt::AlignCenter);
}

}  // namespace qorvel
