// Screens through Qt: one source per QScreen, its thumbnail a small grab of it.
#include "platform/livekit/desktop_capturer.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QScreen>

namespace qorvel::livekit {

namespace {

constexpr int kThumbnailWidth = 320;

QString screenId(const QScreen* screen) {
  return QStringLiteral("screen:") + screen->name();
}

QByteArray thumbnailOf(QScreen* screen) {
  const QPixmap grab = screen->grabWindow(0);
  if (grab.isNull()) return {};
  const QImage small = grab.toImage().scaledToWidth(kThumbnailWidth, Qt::SmoothTransformation);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  small.save(&buffer, "PNG");
  return bytes;
}

class ScreenCapturer : public DesktopCapturer {
 public:
  QCoro::Task<QList<DesktopSource>> sources(QList<DesktopSourceType> types) override {
    co_return types.contains(DesktopSourceType::screen) ? scan() : QList<DesktopSource>{};
  }

  QCoro::Task<void> refresh(QList<DesktopSourceType> types) override {
    if (!types.contains(DesktopSourceType::screen)) co_return;
    const QList<DesktopSource> now = scan();
    QHash<QString, DesktopSource> seen;
    for (const DesktopSource& s : now) seen.insert(s.id, s);
    for (const DesktopSource& old : std::as_const(known_)) {
      if (!seen.contains(old.id)) emit sourceRemoved(old);
    }
    for (const DesktopSource& s : now) {
      const auto before = known_.constFind(s.id);
      if (before == known_.constEnd()) {
        emit sourceAdded(s);
        continue;
      }
      if (before->name != s.name) emit nameChanged(s);
      if (before->thumbnail != s.thumbnail) emit thumbnailChanged(s);
    }
    known_ = seen;
  }

 private:
  QList<DesktopSource> scan() {
    QList<DesktopSource> out;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return out;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
      QScreen* screen = screens[i];
      DesktopSource s{screenId(screen),
                      QStringLiteral("屏幕 %1").arg(i + 1),
                      DesktopSourceType::screen, thumbnailOf(screen)};
      out << s;
      known_.insert(s.id, s);
    }
    return out;
  }

  QHash<QString, DesktopSource> known_;
};

}  // namespace

std::shared_ptr<DesktopCapturer> createDesktopCapturer() {
  return std::make_shared<ScreenCapturer>();
}

}  // namespace qorvel::livekit
