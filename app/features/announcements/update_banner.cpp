/*
 * Shows a card offering an optional update. A painted shadow and tinted card sit behind an update
 * icon, a one-line title, up to two lines of release notes and a download button. The banner
 * subscribes to the update check in its constructor. showResult stores each result, fills the
 * title and notes when updateBannerShows allows it, and toggles visibility. The layout's margins
 * keep the widgets inside the card rectangle that paintEvent draws, and the button opens the
 * download URL or shows a notice on failure.
 */
#include "features/announcements/update_banner.h"
#include "design_system/overlay/app_notice.h"

#include "base/async/detached.h"
#include "core/announcements/announcement_providers.h"
#include "core/announcements/app_download.h"
#include "design_system/theme/app_theme.h"
#include "design_system/theme/color_utils.h"
#include "design_system/widgets/app_icons.h"
#include "features/announcements/announcement_font.h"
#include "features/announcements/download_button.h"
#include "features/announcements/painted_text.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qorvel {

namespace {
constexpr int kOuterMargin = 16;
constexpr int kShadowRoom = 14;  // below the card, so its shadow is not cut off
constexpr int kInner = 16;
constexpr int kIconSize = 28;
constexpr qreal kRadius = 12;

QFont titleFont() {
  // The theme's labelLarge face, made demi-bold with 0.28 px letter spacing.
  QFont font = AppTheme::current().text.labelLarge.font();
  font.setWeight(QFont::DemiBold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.28);
  return font;
}
}  // namespace

UpdateBanner::UpdateBanner(state::Container& container, QWidget* parent)
    : QWidget(parent),
      container_(container),
      title_(new PaintedText(
          titleFont(), [] { return AppTheme::current().colors.onSurface; }, 1)),
      notes_(new PaintedText(
          announcementMonoFont(12, 500, 0.6),
          [] { return AppTheme::current().colors.onSurfaceVariant; }, 2)),
      button_(new DownloadButton) {
  // Never taller than its hint, so the banner takes only the height its content needs.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
  auto* row = new QHBoxLayout(this);
  // The margins equal the card inset plus inner padding: 32 at the left, top and right, and 14 +
  // 16 = 30 at the bottom.
  row->setContentsMargins(kOuterMargin + kInner, kOuterMargin + kInner, kOuterMargin + kInner,
                          kShadowRoom + kInner);
  row->setSpacing(0);
  // Reserves 28 + 16 = 44 px for the icon, which is painted rather than placed as a widget.
  row->addSpacing(kIconSize + 16);
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(title_);
  column->addWidget(notes_);
  row->addLayout(column, 1);
  row->addSpacing(12);
  row->addWidget(button_, 0, Qt::AlignVCenter);
  connect(button_, &QAbstractButton::clicked, this, [this] {
    guarded(
        [this] {
          // With no result stored, the click does nothing; a failed open shows a notice instead.
          if (result_ && !openAppDownload(container_, result_->info.windowsDownloadUrl))
            showAppNotice(this, kDownloadUnopenedText);
        },
        "update download");
  });
  subscription_ = listenUpdateCheck(container_, [this](std::optional<UpdateCheckResult> result) {
    showResult(std::move(result));
  });
}

void UpdateBanner::showResult(std::optional<UpdateCheckResult> result) {
  result_ = std::move(result);
  const bool shows = updateBannerShows(result_);
  if (shows) {
    title_->setText(QStringLiteral("发现新版本 ") + result_->info.latestVersion);
    notes_->setText(result_->info.releaseNotes.value_or(QString()));
    notes_->setVisible(result_->info.releaseNotes.has_value());
  }
  // While hidden, the banner takes no space in its parent's layout.
  setVisible(shows);
  update();
}

QRect UpdateBanner::cardRect() const {
  // The card is inset 16 px on three sides, leaving 14 px below it for the shadow.
  return rect().adjusted(kOuterMargin, kOuterMargin, -kOuterMargin, -kShadowRoom);
}

void UpdateBanner::paintEvent(QPaintEvent*) {
  const AppTheme& theme = AppTheme::current();
  const QColor primary = theme.colors.primary;
  // The half-pixel inset keeps the 1 px border crisp.
  const QRectF card = QRectF(cardRect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  // Soft shadow: black at 0.35 in total, 4 down, spread over about 16 pixels.
  painter.setPen(Qt::NoPen);
  // Eight rounded rectangles, outermost first, each 4 px down and grown by step px sideways and
  // below but half that above. The alpha is 255 × 0.35 / 8 × (1 − step/9), about 1 at step 8 and 9
  // at step 1, so the stacked layers darken toward the card.
  for (int step = 8; step >= 1; --step) {
    const qreal grow = step * 1.0;
    painter.setBrush(QColor(0, 0, 0, int(255 * 0.35 / 8 * (1.0 - step / 9.0))));
    painter.drawRoundedRect(card.translated(0, 4).adjusted(-grow, -grow * 0.5, grow, grow),
                            kRadius + grow, kRadius + grow);
  }

  QPainterPath shape;
  shape.addRoundedRect(card, kRadius, kRadius);
  // Fill the card opaquely with what lies behind first, so the shadow does not tint it.
  painter.fillPath(shape, palette().color(QPalette::Window));
  // The panel colour at 0.72 over the opaque base.
  painter.fillPath(shape, withAlpha(theme.surfaces.panel, 0.72));
  // A primary wash that fades from 0.08 at the left edge to nothing at the right.
  QLinearGradient wash(card.topLeft(), card.topRight());
  wash.setColorAt(0, withAlpha(primary, 0.08));
  wash.setColorAt(1, withAlpha(primary, 0.0));
  painter.fillPath(shape, wash);
  painter.setPen(QPen(withAlpha(primary, 0.22), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(shape);

  // The icon is vertically centred and kInner from the card's left edge, which fills the 44 px the
  // layout reserved.
  const QRectF icon(card.left() + kInner, card.center().y() - kIconSize / 2.0, kIconSize,
                    kIconSize);
  paintAppIcon(painter, AppIconKind::update, icon, primary);
}

}  // namespace qorvel
