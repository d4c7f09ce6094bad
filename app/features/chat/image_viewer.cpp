/*
 * Shows one chat picture in a dialog, decoded at most 4096 pixels on a side and fitted whole into
 * the widget. Zoom and pan are the only view state: a scale over the fitted size and an offset of
 * the picture's centre from the widget's centre. fittedRect turns them into the painted rectangle,
 * and the wheel, drag and double-click handlers change them only through zoomBy and panBy. A
 * spinner is painted until the load ends, and a null result paints a failure message instead.
 */
#include "features/chat/image_viewer.h"

#include "base/async/detached.h"
#include "core/images/image_loader.h"
#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/widgets/app_progress_spinner.h"
#include "design_system/widgets/element_colors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace qorvel {

namespace {
// Zoom stays between the fitted size (1.0) and eight times it; at 1.0 there is never any pan,
// because zoomBy clears it and panBy refuses.
constexpr qreal kMinZoom = 1.0;
constexpr qreal kMaxZoom = 8.0;
// The load asks the loader for the picture contained in a square of this side.
constexpr int kFullSide = 4096;
}  // namespace

QString messageImageLabel(bool gif) {
  return gif ? QStringLiteral("GIF 动图") : QStringLiteral("聊天图片");
}

ImageViewer::ImageViewer(QString url, QString accessibleLabel, ImageLoader* loader, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("ImageViewer"));
  setAccessibleName(accessibleLabel);
  setMinimumSize(320, 240);
  setCursor(Qt::OpenHandCursor);
  QPointer<ImageViewer> self(this);
  ImageLoader* source = loader ? loader : ImageLoader::shared();
  // The guarded pointers and the url are coroutine parameters, not lambda captures, so they live
  // in the coroutine frame after the temporary lambda is gone; if the viewer or loader is
  // destroyed while waiting, nothing is touched.
  detached(
      [](QPointer<ImageViewer> self, QPointer<ImageLoader> source, QUrl url) -> QCoro::Task<void> {
        if (!source) co_return;
        const QImage image = co_await source->load(url, QSize(kFullSide, kFullSide), ImageFit::contain);
        if (!self) co_return;
        self->image_ = image;
        // A null image is the only sign of failure: paintEvent then draws the failure text instead
        // of the spinner.
        self->failed_ = image.isNull();
        self->update();
      }(self, source, QUrl(url)),
      "image viewer");
}

QRectF ImageViewer::fittedRect() const {
  if (image_.isNull()) return {};
  // Natural size in logical pixels: a 2000x1000 image at ratio 1 on a widget at ratio 2 counts as
  // 1000x500.
  const QSizeF natural = QSizeF(image_.size()) / image_.devicePixelRatio() / devicePixelRatioF();
  // Scaled up or down to fit the widget keeping aspect: 1000x500 in an 800x600 widget becomes
  // 800x400, then zoom 2 paints 1600x800.
  const QSizeF fitted = natural.scaled(QSizeF(size()), Qt::KeepAspectRatio).boundedTo(QSizeF(size()));
  const QSizeF shown = fitted * zoom_;
  const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + pan_;
  return QRectF(centre - QPointF(shown.width() / 2, shown.height() / 2), shown);
}

void ImageViewer::zoomBy(qreal factor, QPointF around) {
  const qreal next = std::clamp(zoom_ * factor, kMinZoom, kMaxZoom);
  const qreal applied = next / zoom_;
  // Example: widget 800x600, pan 0, zoom 1 to 2 around (600,300): pan becomes (-200,0), and the
  // picture point that was 200 right of centre is now 400 right of the new centre at 200, still at
  // 600.
  const QPointF centre = QPointF(width() / 2.0, height() / 2.0);
  // The point under the cursor stays where it is.
  pan_ = (pan_ + centre - around) * applied - centre + around;
  zoom_ = next;
  // The exact compare holds because clamp returns kMinZoom itself; back at fitted size the picture
  // is recentred.
  if (zoom_ == kMinZoom) pan_ = {};
  update();
}

void ImageViewer::panBy(QPointF delta) {
  if (zoom_ <= kMinZoom) return;
  pan_ += delta;
  update();
}

void ImageViewer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const ElementColors colors = elementColors(this);
  if (!image_.isNull()) {
    p.drawImage(fittedRect(), image_);
  } else if (failed_) {
    p.setPen(colors.onSurfaceVariant);
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("图片加载失败"));
  } else {
    paintSpinner(p, QRectF(width() / 2.0 - 14, height() / 2.0 - 14, 28, 28), 3, colors.primary, 0);
  }
}

void ImageViewer::wheelEvent(QWheelEvent* event) {
  // Most wheels report 120 per notch; each notch multiplies zoom by 1.25, two give 1.5625, and
  // touchpads give fractional steps.
  const qreal steps = event->angleDelta().y() / 120.0;
  if (steps != 0) zoomBy(std::pow(1.25, steps), event->position());
  event->accept();
}

void ImageViewer::mousePressEvent(QMouseEvent* event) {
  dragFrom_ = event->position();
  setCursor(Qt::ClosedHandCursor);
}

void ImageViewer::mouseMoveEvent(QMouseEvent* event) {
  // Only left-button drags pan, each by the distance since the previous move event, which then
  // becomes the new start.
  if (!(event->buttons() & Qt::LeftButton)) return;
  panBy(event->position() - dragFrom_);
  dragFrom_ = event->position();
}

void ImageViewer::mouseDoubleClickEvent(QMouseEvent* event) {
  // Double-click toggles: when zoomed in the factor 1/zoom returns to 1.0 (clearing pan), e.g. 3.0
  // times 1/3; at 1.0 it doubles around the clicked point.
  zoomBy(zoom_ > kMinZoom ? kMinZoom / zoom_ : 2.0, event->position());
}

void showImageViewer(QWidget* context, const QString& url, bool gif, ImageLoader* loader) {
  auto* dialog = new AppDialog();
  dialog->setObjectName(QStringLiteral("ImageViewerDialog"));
  auto* viewer = new ImageViewer(url, messageImageLabel(gif), loader);
  const QWidget* window = context ? context->window() : nullptr;
  // The dialog is sized from the context's window: 80% of it, or 800x600 without one. A 1000x700
  // window gives 800x560, a viewer at least 752x420 and a preferred width of 800.
  const QSize room = window ? window->size() * 0.8 : QSize(800, 600);
  viewer->setMinimumSize(std::max(320, room.width() - 48), std::max(240, room.height() - 140));
  dialog->setBody(viewer);
  dialog->setPreferredWidth(std::max(360, room.width()));
  auto* close = new QPushButton(QStringLiteral("关闭"));
  close->setProperty("variant", QStringLiteral("text"));
  QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->dismiss(); });
  dialog->addAction(close);
  // Presented detached, so this function returns before the dialog is shown or closed.
  detached(presentAppDialog(context, dialog), "image viewer dialog");
}

}  // namespace qorvel
