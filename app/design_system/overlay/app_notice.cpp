/*
 * Shows short, passing text in a bar near the bottom of a top-level window, with one bar per
 * window made on first request. showText sets the text, sizes and places the bar, raises it and
 * restarts a single-shot timer whose timeout hides it. A filter on the window places a visible bar
 * again when the window is resized. Placement checks the window's dialog layer so the bar sits
 * above an open bottom sheet when there is room. Painting draws a stacked soft shadow under an
 * inverse-surface body, and the label's text colour is set again on palette changes.
 */
#include "design_system/overlay/app_notice.h"

#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/element_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace qorvel {

namespace {

// Gap kept between the bar and the window's sides and bottom, and between the bar and an open
// bottom sheet's top edge.
constexpr int kMargin = 16;
constexpr int kMaxWidth = 600;
constexpr int kMinWidth = 280;
constexpr qreal kRadius = 4;  // the theme's notice corner

}  // namespace

AppNoticeBar::AppNoticeBar(QWidget* window) : QWidget(window) {
  setObjectName(QStringLiteral("qorvelNoticeBar"));
  // Leaves the corners outside the rounded body and shadow see-through.
  setAttribute(Qt::WA_TranslucentBackground);
  // It has no action and lies over open dialogs: clicks go to what is under it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 14, 16, 14);
  label_ = new QLabel(this);
  label_->setFont(kText.bodyMedium.font());
  label_->setWordWrap(true);
  label_->setTextFormat(Qt::PlainText);
  row->addWidget(label_);
  // Single-shot and restarted by each showText, so a new notice gets a full interval before the
  // bar hides.
  timer_.setSingleShot(true);
  timer_.setInterval(kDefaultDuration);
  connect(&timer_, &QTimer::timeout, this, &QWidget::hide);
  window->installEventFilter(this);
  applyColors();
  hide();
}

AppNoticeBar* AppNoticeBar::forWindow(QWidget* context) {
  // Without a context there is no bar, and showAppNotice then does nothing.
  if (!context) return nullptr;
  QWidget* window = context->window();
  // Searches only direct children of the top-level window, the same parent the constructor gives
  // the bar, so repeated calls reuse one bar per window.
  if (auto* bar = window->findChild<AppNoticeBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    return bar;
  }
  return new AppNoticeBar(window);
}

void AppNoticeBar::showText(const QString& text) {
  label_->setText(text);
  setAccessibleName(text);
  place();
  show();
  // Above the dialogs and sheets too: a failure told while one is open must be seen.
  raise();
  timer_.start();
}

QString AppNoticeBar::text() const {
  return label_->text();
}

void AppNoticeBar::setDuration(std::chrono::milliseconds duration) {
  timer_.setInterval(duration);
}

std::chrono::milliseconds AppNoticeBar::duration() const {
  return timer_.intervalAsDuration();
}

void AppNoticeBar::place() {
  QWidget* window = parentWidget();
  const int available = qMax(0, window->width() - 2 * kMargin);
  const QFontMetrics fm(label_->font());
  // The 32 matches the row's 16 px left and right margins.
  const int natural = fm.horizontalAdvance(label_->text()) + 32 + 2;
  // Clamped to 280..600 and then to the room left after the side margins. For example, in an 800
  // px window a 150 px text gives 280 (centred at x 260), and in a 250 px window the width is 218.
  const int w = qMin(available, qMin(kMaxWidth, qMax(kMinWidth, natural)));
  const int h =
      layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : sizeHint().height();
  // Over an open bottom sheet it sits above the sheet when there is room, not on its buttons.
  int bottom = window->height() - kMargin;
  if (AppDialogLayer* layer = AppDialogLayer::existing(this); layer && layer->isVisible()) {
    if (AppDialog* top = layer->topDialog(); top && top->bottomSheet() && top->y() - kMargin - h >= kMargin)
      bottom = top->y() - kMargin;
  }
  setGeometry((window->width() - w) / 2, bottom - h, w, h);
}

bool AppNoticeBar::eventFilter(QObject* watched, QEvent* event) {
  // Only a visible bar is placed again; a hidden one is placed when it is next shown. Calling the
  // base keeps the event going to the window.
  if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
  return QWidget::eventFilter(watched, event);
}

void AppNoticeBar::paintEvent(QPaintEvent*) {
  const ElementColors c = elementColors(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // Four shadow passes with alphas 11, 8, 5 and 2. Each pass is shifted down by i and narrowed by
  // i - 1 per side, and all reach the bottom edge.
  for (int i = 1; i <= 4; ++i) {
    p.setBrush(QColor(0, 0, 0, 14 - 3 * i));
    p.drawRoundedRect(QRectF(rect()).adjusted(i - 1, i, -(i - 1), 0), kRadius, kRadius);
  }
  p.setBrush(c.inverseSurface);
  // The body leaves the bottom 2 px uncovered so the shadow shows below it.
  p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -2), kRadius, kRadius);
}

void AppNoticeBar::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyColors();
  QWidget::changeEvent(event);
}

void AppNoticeBar::applyColors() {
  QPalette p = label_->palette();
  // Keeps the label's text readable on the inverse surface the bar paints.
  p.setColor(QPalette::WindowText, elementColors(this).onInverseSurface);
  label_->setPalette(p);
}

void showAppNotice(QWidget* context, const QString& text) {
  if (AppNoticeBar* bar = AppNoticeBar::forWindow(context)) bar->showText(text);
}

}  // namespace qorvel
