#include "design_system/widgets/app_brand_mark.h"

#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/element_text.h"
#include "platform/images/png_image.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qorvel {

namespace {

constexpr qreal kIconRadius = 8;

// The square icon, or the product name on the primary colour when the asset is missing.
class BrandIcon : public QWidget {
 public:
  BrandIcon(const QString& path, bool compact, QWidget* parent)
      : QWidget(parent), compact_(compact), image_(images::readPngImage(path)) {
    const int side = compact ? 36 : 42;
    setFixedSize(side, side);
    setAccessibleName(QStringLiteral("Qorvel 标志"));
  }

  bool loaded() const { return !image_.isNull(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kIconRadius, kIconRadius);
    p.setClipPath(clip);
    if (loaded()) {
      p.drawImage(QRectF(rect()), image_);
      return;
    }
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
  bool compact_;
  QImage image_;
};

void setTextColor(QLabel* label, const QColor& color) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  label->setPalette(p);
}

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
    name_ = new QLabel(QStringLiteral("Qorvel"), this);
    name_->setFont(kText.titleLarge.font());
    column->addWidget(name_);
    if (!compact) {
      longName_ = new QLabel(QStringLiteral("Qorvelan"), this);
      QFont f = kText.labelSmall.font();
      f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
      longName_->setFont(f);
      column->addWidget(longName_);
    }
    row->addLayout(column);
  }
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  applyColors();
}

bool AppBrandMark::iconLoaded() const {
  return static_cast<BrandIcon*>(icon_)->loaded();
}

void AppBrandMark::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyColors();
  QWidget::changeEvent(event);
}

void AppBrandMark::applyColors() {
  const ElementColors c = elementColors(this);
  if (name_) setTextColor(name_, c.onSurface);
  if (longName_) setTextColor(longName_, c.onSurfaceVariant);
}

}  // namespace qorvel
