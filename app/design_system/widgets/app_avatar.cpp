/*
 * A circular avatar showing a loaded picture, a fallback initial and an optional status dot.
 * Changing the address, radius or loader calls reload. reload bumps a generation counter, clears
 * the image, then either takes a cached image at once or starts a detached load. The load's
 * callback installs its image only if the generation still matches. paintEvent fills the circle
 * first, then draws the image clipped to it, or the initial when no picture is wanted.
 */
#include "design_system/widgets/app_avatar.h"

#include "base/async/detached.h"
#include "core/images/image_loader.h"
#include "design_system/widgets/avatar_initial.h"
#include "design_system/widgets/element_colors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace qorvel {

namespace {

// The coroutine may finish after the avatar or loader is destroyed. Both QPointers are checked
// after the await, so apply runs only while both still exist.
QCoro::Task<void> loadInto(QPointer<AppAvatar> avatar, ImageLoader* loader, QUrl url, QSize size,
                           std::function<void(AppAvatar*, const QImage&)> apply) {
  QPointer<ImageLoader> guard(loader);
  const QImage image = co_await loader->load(url, size);
  if (avatar && guard) apply(avatar.data(), image);
}

bool looksLikeEmoji(const QString& text) {
  if (text.isEmpty()) return false;
  // toUcs4 turns a surrogate pair into one code point, so U+1F600 compares as 0x1F600 and counts.
  const char32_t first = text.toUcs4().value(0);
  return first >= 0x1F000 || (first >= 0x2600 && first <= 0x27BF);
}

}  // namespace

AppAvatar::AppAvatar(QString name, std::optional<QString> imageUrl, qreal radius,
                     std::optional<QColor> statusColor, QWidget* parent)
    : QWidget(parent),
      name_(std::move(name)),
      imageUrl_(std::move(imageUrl)),
      radius_(radius),
      statusColor_(statusColor) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(name_ + QStringLiteral("的头像"));
  reload();
}

void AppAvatar::setName(const QString& name) {
  name_ = name;
  setAccessibleName(name_ + QStringLiteral("的头像"));
  update();
}

void AppAvatar::setImageUrl(std::optional<QString> imageUrl) {
  if (imageUrl == imageUrl_) return;
  imageUrl_ = std::move(imageUrl);
  reload();
}

void AppAvatar::setRadius(qreal radius) {
  // The radius sets both the size hint and the pixel size asked of the loader, hence the reload.
  if (radius == radius_) return;
  radius_ = radius;
  updateGeometry();
  reload();
}

void AppAvatar::setStatusColor(std::optional<QColor> color) {
  // The status dot adds one pixel to the size hint, so the layout is told to measure again.
  statusColor_ = color;
  updateGeometry();
  update();
}

void AppAvatar::setImageLoader(ImageLoader* loader) {
  loader_ = loader;
  reload();
}

bool AppAvatar::wantsImage() const {
  return imageUrl_ && avatarHasImage(*imageUrl_);
}

QString AppAvatar::initial() const {
  return avatarInitial(name_);
}

QSize AppAvatar::sizeHint() const {
  // The status dot reaches one pixel beyond the circle's box.
  const int side = int(std::ceil(radius_ * 2)) + (statusColor_ ? 1 : 0);
  return {side, side};
}

void AppAvatar::reload() {
  // Incremented first, so a load still running for an earlier address fails the generation check
  // in its callback.
  const quint64 generation = ++generation_;
  image_ = QImage();
  update();
  if (!wantsImage()) return;
  ImageLoader* loader = loader_ ? loader_ : ImageLoader::shared();
  const QUrl url(imageUrl_->trimmed());
  // The image is requested in device pixels: radius 20 at ratio 1.5 asks for 60 by 60.
  const int px = int(std::ceil(radius_ * 2 * devicePixelRatioF()));
  const QSize size(px, px);
  if (QImage hit = loader->cached(url, size); !hit.isNull()) {
    image_ = hit;
    return;
  }
  detached(loadInto(this, loader, url, size,
                    [generation](AppAvatar* avatar, const QImage& image) {
                      // A late picture for an address no longer shown is dropped.
                      if (avatar->generation_ != generation) return;
                      avatar->image_ = image;
                      avatar->update();
                    }),
           "AppAvatar image");
}

void AppAvatar::paintEvent(QPaintEvent*) {
  const ElementColors colors = elementColors(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF circle(0, 0, radius_ * 2, radius_ * 2);

  p.setPen(Qt::NoPen);
  p.setBrush(colors.primaryContainer);
  p.drawEllipse(circle);
  if (!image_.isNull()) {
    QPainterPath clip;
    clip.addEllipse(circle);
    p.save();
    p.setClipPath(clip);
    p.drawImage(circle, image_);
    p.restore();
  } else if (!wantsImage()) {
    const QString letter = initial();
    QFont f = font();
    // The glyph is 85 % of the radius with a floor of 8: radius 20 gives 17, radius 6 gives 8.
    f.setPixelSize(qMax(8, int(std::round(radius_ * 0.85))));
    f.setWeight(QFont::DemiBold);
    if (looksLikeEmoji(letter)) {
      // Prefer the colour emoji font over a monochrome fallback.
      QStringList families{QStringLiteral("Noto Color Emoji")};
      families.append(f.families());
      f.setFamilies(families);
    }
    p.setFont(f);
    p.setPen(colors.onPrimaryContainer);
    p.drawText(circle, Qt::AlignCenter, letter);
  }

  if (statusColor_) {
    // The dot's side is 0.55 of the radius, and its bottom-right corner sits at 2r + 1, the extra
    // sizeHint pixel. For radius 20 it spans 30 to 41.
    const qreal d = 0.55 * radius_;
    const qreal edge = radius_ * 2 + 1;
    const QRectF dot(edge - d, edge - d, d, d);
    // A surface-coloured disc goes down first and the status colour is inset 2 pixels inside it.
    // This leaves a ring between dot and picture.
    p.setBrush(colors.surface);
    p.drawEllipse(dot);
    p.setBrush(*statusColor_);
    p.drawEllipse(dot.adjusted(2, 2, -2, -2));
  }
}

}  // namespace qorvel
