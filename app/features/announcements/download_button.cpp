/*
 * Paints a fixed-size outlined button in the theme's primary colour with bold monospaced text. The
 * fill strengthens from resting to hover or keyboard focus to pressed.
 */
#include "features/announcements/download_button.h"

#include "design_system/theme/app_theme.h"
#include "design_system/theme/color_utils.h"
#include "features/announcements/announcement_font.h"

#include <QFontMetrics>
#include <QPainter>

namespace qorvel {

namespace {
QFont buttonFont() {
  return announcementMonoFont(12, 700, 0.6);
}
}  // namespace

DownloadButton::DownloadButton(QWidget* parent) : QAbstractButton(parent) {
  setText(QStringLiteral("下载安装"));
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);  // repaints on entering and leaving
  // Takes focus from both Tab and a click.
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize DownloadButton::sizeHint() const {
  // The width is the text's advance plus 16 px of padding on each side; the height is fixed at 32.
  return {QFontMetrics(buttonFont()).horizontalAdvance(text()) + 2 * 16, 32};
}

void DownloadButton::paintEvent(QPaintEvent*) {
  const QColor primary = AppTheme::current().colors.primary;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool keyboardFocus = hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
  // Fill alphas: 0.18 at rest, 0.26 on hover or keyboard focus, 0.30 while pressed.
  const double fill = isDown() ? 0.30 : (underMouse() || keyboardFocus) ? 0.26 : 0.18;
  painter.setPen(QPen(withAlpha(primary, 0.5), 1));
  painter.setBrush(withAlpha(primary, fill));
  // The half-pixel inset puts the 1 px border on pixel centres so it draws crisp.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  painter.setFont(buttonFont());
  painter.setPen(primary);
  painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace qorvel
