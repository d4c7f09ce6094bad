#include "design_system/widgets/app_brand_mark.h"

#include "design_system/widgets/app_text_line.h"
#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/element_text.h"
#include "platform/images/png_image.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

namespace qorvel {

namespace {

constexpr qreal kIconRadius = 8;

// The image scaled to pixels with its corners rounded. The corners are cut by a mask, as a
// plain fill of one colour stays on this thread where a clipped image fill would not.
QPixmap roundedIcon(const QImage& source, QSize pixels, qreal radius, qreal ratio) {
  QImage icon = source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage mask(pixels, QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(pixels)), radius, radius);
  }
  {
    QPainter p(&icon);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, mask);
  }
  QPixmap pixmap = QPixmap::fromImage(std::move(icon));
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

// The square icon, or the product name on the primary colour when the asset is missing.
class BrandIcon : public QWidget {
 public:
  BrandIcon(const QString& path, bool compact, QWidget* parent)
      : QWidget(parent), compact_(compact), path_(path),
        loaded_(!images::readPngSize(path).isEmpty()) {
    const int side = compact ? 36 : 42;
    setFixedSize(side, side);
    setAccessibleName(QStringLiteral("Qorvel 标志"));
  }

  bool loaded() const { return loaded_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (loaded()) {
      p.drawPixmap(0, 0, iconFor(devicePixelRatioF()));
      return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kIconRadius, kIconRadius);
    p.setClipPath(clip);
    const ElementColors c = elementColors(this);
    p.fillRect(rect(), c.primary);
    QFont f = font();
    f.setPixelSize(compact_ ? 14 : 16);
    f.setWeight(QFont::ExtraBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    // The word is wider than the square at the nominal size; shrink it to fit.
    while (f.pixelSize() > 6 &&
           QFontMetrics(f).horizontalAdvance(QStringLiteral("Qorvel")) > width() - 4) {
      f.setPixelSize(f.pixelSize() - 1);
    }
    p.setFont(f);
    p.setPen(c.onPrimary);
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Qorvel"));
  }

 private:
  // Made once per size and pixel ratio: the asset drawn scaled through the rounded clip on every
  // paint converted it whole and spread the clipped fill over Qt's thread pool, whose threads
  // then started with the first frame.
  // The asset is read only then, from the copy drawn at these pixels when there is one, and
  // not kept (a quarter MiB at full size for a 42-pixel mark).
  const QPixmap& iconFor(qreal ratio) {
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (icon_.size() != pixels || icon_.devicePixelRatio() != ratio) {
      QImage source = images::readPngImage(sizedPath(pixels));
      if (source.isNull()) source = images::readPngImage(path_);
      if (!source.isNull()) icon_ = roundedIcon(source, pixels, kIconRadius * ratio, ratio);
    }
    return icon_;
  }

  // Where the copy drawn for a square of these pixels would be, beside the asset ("-128.png"
  // becomes "-42.png"); nothing when the asset is named otherwise. A copy that is not there
  // reads as a null image.
  QString sizedPath(QSize pixels) const {
    static const QLatin1String kLargest("-128.png");
    if (pixels.width() != pixels.height() || !path_.endsWith(kLargest)) return {};
    return path_.chopped(kLargest.size()) + QStringLiteral("-%1.png").arg(pixels.width());
  }

  bool compact_;
  QString path_;
  bool loaded_;
  QPixmap icon_;
};

}  // namespace

AppBrandMark::AppBrandMark(bool showName, bool compact, QWidget* parent, const QString& iconPath)
    : QWidget(parent), compact_(compact) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  icon_ = new BrandIcon(iconPath, compact, this);
  row->addWidget(icon_, 0, Qt::AlignVCenter);
  if (showName) {
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    column->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    name_ = new AppTextLine(QStringLiteral("Qorvel"), kText.titleLarge.font(), this);
    column->addWidget(name_);
    if (!compact) {
      QFont f = kText.labelSmall.font();
      f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
      longName_ = new AppTextLine(QStringLiteral("Qorvelan"), f, this);
      longName_->setColor(&ElementColors::onSurfaceVariant);
      column->addWidget(longName_);
    }
    row->addLayout(column);
  }
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

bool AppBrandMark::iconLoaded() const {
  return static_cast<BrandIcon*>(icon_)->loaded();
}

}  // namespace qorvel
