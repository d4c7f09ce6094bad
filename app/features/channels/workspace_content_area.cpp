/*
 * Swaps desktop content with a cross-fade. showContent keeps the previous widget as the outgoing
 * one and builds the new one. A 0-to-1 animation then drives place(): the outgoing widget fades
 * out on an InCubic curve, while the new one fades in and slides left on OutCubic. When the fade
 * finishes or is cut short, endFade deletes the outgoing widget and settles the layout. A resize
 * re-places both widgets at the current progress.
 */
#include "features/channels/workspace_content_area.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>

namespace qorvel {
namespace {

// Reuses the opacity effect the widget already has, or else installs one parented to it, so each
// frame does not allocate a new effect. A null widget is ignored.
void setOpacity(QWidget* widget, qreal opacity) {
  if (widget == nullptr) return;
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
  if (effect == nullptr) {
    effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
  }
  effect->setOpacity(opacity);
}

}  // namespace

WorkspaceContentArea::WorkspaceContentArea(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("workspaceContent"));
  fade_.setStartValue(0.0);
  fade_.setEndValue(1.0);
  fade_.setDuration(kFadeMs);
  connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { place(value.toReal()); });
  connect(&fade_, &QVariantAnimation::finished, this, [this] { endFade(); });
}

void WorkspaceContentArea::showContent(const QString& identity,
                                       const std::function<QWidget*(QWidget*)>& build) {
  // A running fade is ended first, so at most one outgoing widget exists; the older one is deleted
  // before current_ becomes the new outgoing.
  if (current_ && identity == identity_) return;
  if (fading()) {
    fade_.stop();
    endFade();
  }
  identity_ = identity;
  outgoing_ = current_;
  current_ = build(this);
  current_->show();
  if (!outgoing_) {
    place(1.0);
    return;
  }
  place(0.0);
  fade_.start();
}

void WorkspaceContentArea::finishFade() {
  if (!fading()) return;
  fade_.stop();
  endFade();
}

void WorkspaceContentArea::place(qreal progress) {
  const QRect area = rect();
  if (outgoing_) {
    outgoing_->setGeometry(area);
    setOpacity(outgoing_, 1.0 - QEasingCurve(QEasingCurve::InCubic).valueForProgress(progress));
  }
  if (current_) {
    const qreal eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress);
    // Slides in from 2.5 % of the width to the right.
    const int offset = qRound(area.width() * 0.025 * (1.0 - eased));
    // For an 800-pixel-wide area the offset starts at 20 pixels (eased 0) and falls to 0 (eased
    // 1).
    current_->setGeometry(area.translated(offset, 0));
    if (progress < 1.0) {
      setOpacity(current_, eased);
    } else {
      current_->setGraphicsEffect(nullptr);
    }
    current_->raise();
  }
}

void WorkspaceContentArea::endFade() {
  // The QPointer then reads null, so place() skips the outgoing branch and lays out only the
  // current content.
  delete outgoing_.data();
  place(1.0);
}

void WorkspaceContentArea::resizeEvent(QResizeEvent*) {
  place(fading() ? fade_.currentValue().toReal() : 1.0);
}

}  // namespace qorvel
