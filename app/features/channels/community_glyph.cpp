/*
 * Paints a community's rounded-square picture and animates it between unselected and selected. One
 * value from 0 to 1, driven by motion_, sets the corner radius, the border width and the colours
 * blended from the panel towards the primary colour; paintEvent reads it on each frame. The avatar
 * is fetched asynchronously at the widget's pixel size. Until an image arrives, or when none does,
 * the name's initial is drawn.
 */
#include "features/channels/community_glyph.h"

#include "core/images/image_loader.h"
#include "design_system/theme/app_motion.h"
#include "design_system/theme/app_theme.h"
#include "design_system/theme/color_utils.h"
#include "design_system/widgets/avatar_initial.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace qorvel {
namespace {

// Holds a guarded pointer: if the glyph is destroyed while the image loads, the result is dropped,
// and a null image leaves the initial in place.
QCoro::Task<void> loadPicture(QPointer<CommunityGlyph> glyph, QUrl url, QSize size, QImage* into) {
  const QImage image = co_await ImageLoader::shared()->load(url, size);
  if (!glyph || image.isNull()) co_return;
  *into = image;
  glyph->update();
}

}  // namespace

CommunityGlyph::CommunityGlyph(QString name, std::optional<QString> avatarUrl, bool selected, int size,
                               QWidget* parent)
    : QWidget(parent),
      name_(std::move(name)),
      avatarUrl_(std::move(avatarUrl)),
      selected_(selected),
      size_(size),
      selection_(selected ? 1.0 : 0.0) {
  setFixedSize(size, size);
  // Mouse events go to the parent, which handles the clicks.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  motion_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&motion_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    selection_ = v.toDouble();
    update();
  });
  loadAvatar();
}

void CommunityGlyph::loadAvatar() {
  // Cleared first so the initial shows until the new image arrives.
  image_ = QImage();
  if (avatarUrl_ && avatarHasImage(*avatarUrl_)) {
    // Requested in device pixels so the image stays sharp: a 40 px glyph at ratio 2 asks for 80 by
    // 80.
    const qreal ratio = devicePixelRatioF();
    loadPicture(this, QUrl(*avatarUrl_), QSize(qRound(size_ * ratio), qRound(size_ * ratio)), &image_);
  }
}

void CommunityGlyph::setCommunity(const QString& name, const std::optional<QString>& avatarUrl) {
  name_ = name;
  if (avatarUrl != avatarUrl_) {
    avatarUrl_ = avatarUrl;
    loadAvatar();
  }
  update();
}

void CommunityGlyph::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  // Restarting from the current selection_ makes a reversal midway continue from the present shape
  // instead of jumping to an end.
  motion_.stop();
  const int ms = AppMotion::duration(140);
  // When the motion duration comes back as zero, the glyph jumps straight to the end state without
  // animating.
  if (ms == 0) {
    selection_ = selected ? 1.0 : 0.0;
    update();
    return;
  }
  motion_.setDuration(ms);
  motion_.setStartValue(selection_);
  motion_.setEndValue(selected ? 1.0 : 0.0);
  motion_.start();
}

QString CommunityGlyph::initial() const { return avatarInitial(name_); }

void CommunityGlyph::paintEvent(QPaintEvent*) {
  const AppTheme& theme = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double t = selection_;
  // At t 0 the border is 1 px with radius 12; at 1 it is 2 px with radius 8; halfway it is 1.5 px
  // with radius 10.
  const qreal border = 1.0 + t;
  const qreal radius = 12.0 - 4.0 * t;
  // Inset by half the border so the stroke stays inside the widget.
  const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
  QPainterPath shape;
  shape.addRoundedRect(box, radius, radius);
  if (!image_.isNull()) {
    p.save();
    p.setClipPath(shape);
    // Cropped to fill.
    const QSizeF scaled = QSizeF(image_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    // A wide 80 by 40 image in a 38 px box scales to 76 by 38, is centred, and the clip cuts its
    // sides.
    p.drawImage(QRectF(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), image_);
    p.restore();
  } else {
    p.fillPath(shape, lerpColor(theme.surfaces.panel, theme.colors.primary, t));
    QFont font = p.font();
    // 38 percent of the size, so 15 px for a 40 px glyph; at least 1 so a tiny glyph still gets a
    // valid font size.
    font.setPixelSize(qMax(1, qRound(size_ * 0.38)));
    font.setWeight(QFont::Bold);
    p.setFont(font);
    p.setPen(lerpColor(theme.colors.onSurface, theme.colors.onPrimary, t));
    p.drawText(box, Qt::AlignCenter, initial());
  }
  // The outline is drawn last, over the image or the fill.
  p.setPen(QPen(lerpColor(theme.line, theme.colors.primary, t), border));
  p.setBrush(Qt::NoBrush);
  p.drawPath(shape);
}

}  // namespace qorvel
