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
      : QWidget(parent), compact_(compact), path_(path), source_(images::readPngImage(path)),
        loaded_(!source_.isNull()) {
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
  // The full-size asset is let go once drawn (a quarter MiB for a 42-pixel mark) and read
  // again only for a new size or ratio.
  const QPixmap& iconFor(qreal ratio) {
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (icon_.size() != pixels || icon_.devicePixelRatio() != ratio) {
      if (source_.isNull()) source_ = images::readPngImage(path_);
      if (!source_.isNull()) icon_ = roundedIcon(source_, pixels, kIconRadius * ratio, ratio);
      source_ = QImage();
    }
    return icon_;
  }

  bool compact_;
  QString path_;
  QImage source_;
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
