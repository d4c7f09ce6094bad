/*
 * Implements the dialog panel: a vertical layout of title, optional message, optional body, a
 * stretch and the action row, painted as a rounded surface. Message and body are inserted at fixed
 * indices after the title. Closing runs once through a private path that hides the panel, emits
 * closed and schedules deletion. Escape and Tab are kept inside the panel.
 */
#include "design_system/overlay/app_dialog.h"

#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/element_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace qorvel {

namespace {

constexpr qreal kRadius = 16;
constexpr int kPadding = 24;

void setTextColor(QLabel* label, const QColor& color) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  label->setPalette(p);
}

// A sheet of a set height gives its spare height to the body (a list fills it); any other
// dialog keeps it in the stretch under the body, which sits right above the actions.
void placeBodyStretch(QVBoxLayout* layout, QWidget* body, bool fixedHeight) {
  // Nothing happens without a body or when the body is not in this layout.
  const int index = body ? layout->indexOf(body) : -1;
  if (index < 0) return;
  layout->setStretch(index, fixedHeight ? 1 : 0);
  // index + 1 is the stretch after the body, so exactly one of the two takes the spare height.
  layout->setStretch(index + 1, fixedHeight ? 0 : 1);
}

}  // namespace

AppDialog::AppDialog(QString title, QWidget* parent) : QFrame(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_TranslucentBackground);
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(kPadding, kPadding, kPadding, 20);
  layout_->setSpacing(0);
  title_ = new QLabel(title, this);
  title_->setFont(kText.titleLarge.font());
  title_->setWordWrap(true);
  title_->setTextFormat(Qt::PlainText);
  title_->setVisible(!title.isEmpty());
  layout_->addWidget(title_);
  // The title sits at 0 and this spacing at 1; message and body go in at 2 and 3, ahead of the
  // stretch.
  layout_->addSpacing(12);
  layout_->addStretch(1);
  layout_->addSpacing(24);
  actions_ = new QHBoxLayout;
  actions_->setSpacing(8);
  actions_->addStretch(1);
  layout_->addLayout(actions_);
  setAccessibleName(title);
  applyColors();
}

void AppDialog::setMessage(const QString& message) {
  // The label is created on first use; after that, calls only change its text.
  if (!message_) {
    message_ = new QLabel(this);
    message_->setFont(kText.bodyMedium.font());
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    layout_->insertWidget(2, message_);
    // Coloured here because applyColors skipped the message while it was null.
    applyColors();
  }
  message_->setText(message);
  setAccessibleDescription(message);
}

void AppDialog::setBody(QWidget* body) {
  // The previous body is deleted, so replacing a body frees the old one and null just removes it.
  delete body_;
  body_ = body;
  if (!body_) return;
  layout_->insertWidget(message_ ? 3 : 2, body_);
  placeBodyStretch(layout_, body_, sheetHeightFraction_ > 0);
}

void AppDialog::setBottomSheet(bool bottomSheet, double heightFraction) {
  bottomSheet_ = bottomSheet;
  // Clamped: 1.5 becomes 1 and -0.2 becomes 0, which means sized to content.
  sheetHeightFraction_ = std::clamp(heightFraction, 0.0, 1.0);
  layout_->setContentsMargins(bottomSheet ? 0 : kPadding, bottomSheet ? 8 : kPadding,
                              bottomSheet ? 0 : kPadding, bottomSheet ? 0 : 20);
  placeBodyStretch(layout_, body_, sheetHeightFraction_ > 0);
  update();
}

void AppDialog::addAction(QWidget* action) {
  action->setParent(this);
  actions_->addWidget(action);
}

QString AppDialog::title() const {
  return title_->text();
}

QString AppDialog::message() const {
  return message_ ? message_->text() : QString();
}

void AppDialog::finish(const QVariant& result) {
  close(result, true);
}

void AppDialog::dismiss() {
  close(QVariant(), false);
}

void AppDialog::close(const QVariant& result, bool hasResult) {
  // Later calls are ignored, so closed is emitted at most once even if finish follows dismiss.
  if (closed_) return;
  closed_ = true;
  hide();
  emit closed(result, hasResult);
  // Deferred so handlers of closed can still use the dialog.
  deleteLater();
}

void AppDialog::paintEvent(QPaintEvent*) {
  const ElementColors c = elementColors(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(c.dark ? QPen(c.line, 1) : Qt::NoPen);
  p.setBrush(c.surfaceContainerHigh);
  if (bottomSheet_) {
    // Rounded at the top only: the lower corners run past the window's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, kRadius), kRadius, kRadius);
    return;
  }
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

void AppDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Accepted even when not dismissible, so Escape does not reach the parent.
    if (dismissible_) dismiss();
    event->accept();
    return;
  }
  QFrame::keyPressEvent(event);
}

void AppDialog::mousePressEvent(QMouseEvent* event) {
  event->accept();
}

void AppDialog::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
}

bool AppDialog::focusNextPrevChild(bool next) {
  // Keyboard focus stays inside the dialog while it is open.
  QWidget* current = focusWidget();
  // Starts from the dialog itself when focus is outside it.
  if (!current || !isAncestorOf(current)) current = this;
  QWidget* candidate = current;
  for (int guard = 0; guard < 1000; ++guard) {
    candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
    if (!candidate || candidate == current) break;
    if ((candidate == this || isAncestorOf(candidate)) &&
        (candidate->focusPolicy() & Qt::TabFocus) && candidate->isEnabled() &&
        candidate->isVisibleTo(this)) {
      candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  // True even with no candidate, so focus never leaves for the window's other widgets.
  return true;
}

void AppDialog::changeEvent(QEvent* event) {
  // The labels hold explicit text colours, so a palette change must recolour them.
  if (event->type() == QEvent::PaletteChange) applyColors();
  QFrame::changeEvent(event);
}

void AppDialog::applyColors() {
  const ElementColors c = elementColors(this);
  setTextColor(title_, c.onSurface);
  if (message_) setTextColor(message_, c.onSurfaceVariant);
}

}  // namespace qorvel
