/*
 * Draws a one-line announcement bar. It scrolls the current announcement's text from right to left
 * in an endless loop, with a severity glyph on the left and an optional close cross on the right.
 * AnnouncementMarquee owns an AnnouncementMarqueeController, and each currentChanged signal runs
 * showCurrent. showCurrent hides the bar when nothing is current, shows the cross only for
 * dismissible items, and restarts the looping animation only when the announcement id changes. The
 * animation writes a progress value in [0, 1] that textLeft maps to an x offset, and each frame
 * repaints only the text area. Clicking the cross asks the controller to dismiss the current item.
 */
#include "features/announcements/announcement_marquee.h"

#include "base/async/detached.h"
#include "design_system/theme/app_theme.h"
#include "design_system/theme/color_utils.h"
#include "design_system/widgets/app_icons.h"
#include "features/announcements/announcement_font.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace qorvel {

namespace {
// Horizontal layout in pixels: the side margin, the severity icon, the gap before the text and the
// gap before the cross. The text area therefore starts at 16 + 16 + 8 = 40.
constexpr int kSideMargin = 16;
constexpr int kIconSize = 16;
constexpr int kIconGap = 8;
constexpr int kCloseGap = 4;

QFont marqueeFont() {
  return announcementMonoFont(12, 500, 0.6);
}
}  // namespace

MarqueeCloseButton::MarqueeCloseButton(QWidget* parent) : QAbstractButton(parent) {
  setToolTip(QStringLiteral("关闭本条"));
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);  // repaints on entering and leaving
  // The cross is reachable with Tab but takes no focus from a click.
  setFocusPolicy(Qt::TabFocus);
  setMinimumSize(28, 28);
}

void MarqueeCloseButton::setAccent(const QColor& accent) {
  accent_ = accent;
  update();
}

void MarqueeCloseButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Focus shows only when it came from the keyboard.
  const bool keyboardFocus = hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
  if (underMouse() || keyboardFocus) {
    painter.setPen(Qt::NoPen);
    // Hover or keyboard focus shows a faint accent pill, which is stronger while pressed, inset 2
    // px with 6 px corners.
    painter.setBrush(withAlpha(accent_, isDown() ? 0.22 : 0.14));
    painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 6, 6);
  }
  // A 16×16 glyph square centred in the button, whatever its size.
  const QRectF glyph(QPointF(width() / 2.0 - 8, height() / 2.0 - 8), QSizeF(16, 16));
  paintAppIcon(painter, AppIconKind::close, glyph, withAlpha(accent_, 0.8));
}

AnnouncementMarquee::AnnouncementMarquee(state::Container& container,
                                         std::chrono::milliseconds refreshInterval, QWidget* parent)
    : QWidget(parent),
      controller_(container, refreshInterval),
      closeButton_(new MarqueeCloseButton(this)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The bar stretches across its width but is always kHeight (32) px tall.
  setFixedHeight(kHeight);
  motion_.setStartValue(0.0);
  motion_.setEndValue(1.0);
  motion_.setDuration(kRunMs);
  // A loop count of -1 repeats forever, each pass running kRunMs (22 s) from 0 to 1.
  motion_.setLoopCount(-1);
  connect(&motion_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    progress_ = value.toDouble();
    // Only the text area is repainted per frame; the background and icon stay as they are.
    update(textArea());
  });
  connect(closeButton_, &QAbstractButton::clicked, this,
          [this] { guarded([this] { controller_.dismissCurrent(); }, "announcement dismiss"); });
  connect(&controller_, &AnnouncementMarqueeController::currentChanged, this,
          &AnnouncementMarquee::showCurrent);
  // Applies the controller's state at once, so the bar starts hidden or showing without waiting
  // for a change signal.
  showCurrent();
}

QColor AnnouncementMarquee::accent() const {
  const auto& current = controller_.current();
  // Urgent wins over warning, and anything else takes the theme's primary colour.
  if (current && current->isUrgent()) return QColor(0xFF, 0x52, 0x52);
  if (current && current->isWarning()) return QColor(0xFF, 0xD6, 0x00);
  return AppTheme::current().colors.primary;
}

QRect AnnouncementMarquee::textArea() const {
  const int left = kSideMargin + kIconSize + kIconGap;
  int right = width() - kSideMargin;
  // With the cross showing, the text stops short of it. At width 400 the right edge is 384 − 28 −
  // 4 = 352, so the area is 312 wide.
  if (!closeButton_->isHidden()) right -= closeButton_->width() + kCloseGap;
  // Clamped so a very narrow bar gives an empty area rather than a negative width.
  return QRect(left, 0, std::max(0, right - left), height());
}

void AnnouncementMarquee::freezeMotionAt(double t) {
  // Stopping first keeps the next animation frame from overwriting t.
  motion_.stop();
  progress_ = t;
  update();
}

QSize AnnouncementMarquee::sizeHint() const {
  return {400, kHeight};
}

void AnnouncementMarquee::showCurrent() {
  const auto& current = controller_.current();
  if (!current) {
    motion_.stop();
    // Forgetting the id makes the next announcement, even one with the same id, start its run from
    // 0.
    motionId_.clear();
    setVisible(false);
    return;
  }
  closeButton_->setVisible(current->isDismissible());
  // The accent depends on severity, so the cross is recoloured on every change.
  closeButton_->setAccent(accent());
  placeCloseButton();
  // Another announcement starts its run over; the same one keeps moving.
  if (current->id != motionId_) {
    motionId_ = current->id;
    progress_ = 0;
    motion_.stop();
    motion_.start();
  }
  setVisible(true);
  update();
}

void AnnouncementMarquee::placeCloseButton() {
  const QSize size = closeButton_->sizeHint();
  closeButton_->setGeometry(width() - kSideMargin - size.width(), (height() - size.height()) / 2,
                            size.width(), size.height());
}

// Keeps the cross pinned to the right edge as the bar resizes.
void AnnouncementMarquee::resizeEvent(QResizeEvent*) {
  placeCloseButton();
}

void AnnouncementMarquee::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
    // A palette or style change can alter the theme's primary colour, so the cross and the bar are
    // recoloured.
    closeButton_->setAccent(accent());
    update();
  }
  QWidget::changeEvent(event);
}

void AnnouncementMarquee::paintEvent(QPaintEvent*) {
  const auto& current = controller_.current();
  if (!current) return;
  const AppTheme& theme = AppTheme::current();
  const QColor accentColor = accent();
  QPainter painter(this);
  // A translucent panel fill, then a 1 px accent line along the bottom edge.
  painter.fillRect(rect(), withAlpha(theme.colors.surfaceContainerHighest, 0.45));
  painter.fillRect(QRect(0, height() - 1, width(), 1), withAlpha(accentColor, 0.12));

  const AppIconKind glyph = current->isUrgent()    ? AppIconKind::error
                            : current->isWarning() ? AppIconKind::warning
                                                   : AppIconKind::info;
  paintAppIcon(painter, glyph,
               QRectF(kSideMargin, (height() - kIconSize) / 2.0, kIconSize, kIconSize),
               accentColor);

  const QRect area = textArea();
  painter.setClipRect(area);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(marqueeFont());
  painter.setPen(accentColor);
  const QFontMetrics metrics(marqueeFont());
  // For an area 312 wide, t = 0 puts the text at 312, just past the right edge. t = 1 puts it at
  // 312 − (312 + 280) = −280, which is kTrail px left of the area.
  const double left = area.left() + textLeft(area.width(), progress_);
  // Centres the text's height in the bar, then moves down by the ascent to reach the baseline.
  const double baseline = (height() - metrics.height()) / 2.0 + metrics.ascent();
  QString line = current->displayText();
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));  // one line, never wrapped
  painter.drawText(QPointF(left, baseline), line);
}

}  // namespace qorvel
