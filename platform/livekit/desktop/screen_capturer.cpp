// Screens through Qt: one source per QScreen, its thumbnail a small grab of it.
#include "platform/livekit/desktop_capturer.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QThreadPool>
#include <QtConcurrentRun>

namespace qorvel::livekit {

namespace {

constexpr int kThumbnailWidth = 320;

QString screenId(const QScreen* screen) {
  return QStringLiteral("screen:") + screen->name();
}

// Runs on the capturer's worker: scaling a whole screen down and encoding it would hold the
// interface for every refresh while the picker is open.
QList<QByteArray> encodeThumbnails(const QList<QImage>& grabs) {
  QList<QByteArray> out;
  for (const QImage& grab : grabs) {
    QByteArray bytes;
    if (!grab.isNull()) {
      const QImage small = grab.scaledToWidth(kThumbnailWidth, Qt::SmoothTransformation);
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      small.save(&buffer, "PNG");
    }
    out << bytes;
  }
  return out;
}

class ScreenCapturer : public DesktopCapturer {
 public:
  ScreenCapturer() {
    // One worker, started by the first listing (the picker), never before.
    worker_.setMaxThreadCount(1);
  }

  QCoro::Task<QList<DesktopSource>> sources(QList<DesktopSourceType> types) override {
    if (!types.contains(DesktopSourceType::screen)) co_return QList<DesktopSource>{};
    co_return co_await scan();
  }

  std::unique_ptr<CaptureSession> startCapture(const CaptureRequest&,
                                               std::function<void(const CaptureFrame&)>,
                                               std::function<void(const QString&)> onEnded) override {
    if (onEnded) onEnded(QStringLiteral("capture is not available on this platform"));
    return std::make_unique<CaptureSession>();
  }

  QCoro::Task<void> refresh(QList<DesktopSourceType> types) override {
    // A refresh still encoding covers the next tick; two at once would report changes twice.
    if (!types.contains(DesktopSourceType::screen) || refreshing_) co_return;
    QPointer<ScreenCapturer> self(this);
    refreshing_ = true;
    const QHash<QString, DesktopSource> before = known_;
    const QList<DesktopSource> now = co_await scan();
    if (!self) co_return;
    refreshing_ = false;
    QHash<QString, DesktopSource> seen;
    for (const DesktopSource& s : now) seen.insert(s.id, s);
    for (const DesktopSource& old : before) {
      if (!seen.contains(old.id)) emit sourceRemoved(old);
    }
    for (const DesktopSource& s : now) {
      const auto was = before.constFind(s.id);
      if (was == before.constEnd()) {
        emit sourceAdded(s);
        continue;
      }
      if (was->name != s.name) emit nameChanged(s);
      if (was->thumbnail != s.thumbnail) emit thumbnailChanged(s);
    }
    known_ = seen;
  }

 private:
  // The screens are read and grabbed here, on the interface thread (Qt's screens live there);
  // scaling and encoding run on the worker.
  QCoro::Task<QList<DesktopSource>> scan() {
    QList<DesktopSource> out;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) co_return out;
    QPointer<ScreenCapturer> self(this);
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<QImage> grabs;
    for (int i = 0; i < screens.size(); ++i) {
      out << DesktopSource{screenId(screens[i]), QStringLiteral("屏幕 %1").arg(i + 1),
                           DesktopSourceType::screen, {}};
      grabs << screens[i]->grabWindow(0).toImage();
    }
    const QList<QByteArray> thumbnails = co_await QtConcurrent::run(&worker_, &encodeThumbnails, grabs);
    if (!self) co_return QList<DesktopSource>{};
    for (qsizetype i = 0; i < out.size() && i < thumbnails.size(); ++i) {
      out[i].thumbnail = thumbnails[i];
      known_.insert(out[i].id, out[i]);
    }
    co_return out;
  }

  QThreadPool worker_;
  QHash<QString, DesktopSource> known_;
  bool refreshing_ = false;
};

}  // namespace

std::shared_ptr<DesktopCapturer> createDesktopCapturer() {
  return std::make_shared<ScreenCapturer>();
}

}  // namespace qorvel::livekit
