#pragma once

// The desktop capturer: the screens and windows a screen share can show, with thumbnails.
// A source's id is what ScreenShareCaptureOptions::sourceId takes.

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace qorvel::livekit {

enum class DesktopSourceType { screen, window };

struct DesktopSource {
  QString id{};
  QString name{};
  DesktopSourceType type = DesktopSourceType::screen;
  QByteArray thumbnail{};  // an encoded image (PNG); empty until the first one is made
  bool operator==(const DesktopSource&) const = default;
};

// Lives on the thread that made it; notifications are emitted there.
class DesktopCapturer : public QObject {
  Q_OBJECT
 public:
  // The current sources of these types; throws LiveKitError when they cannot be listed.
  virtual QCoro::Task<QList<DesktopSource>> sources(QList<DesktopSourceType> types) = 0;
  // Looks again; what changed arrives as the notifications below.
  virtual QCoro::Task<void> refresh(QList<DesktopSourceType> types) = 0;

 signals:
  void sourceAdded(const qorvel::livekit::DesktopSource& source);
  void sourceRemoved(const qorvel::livekit::DesktopSource& source);
  void nameChanged(const qorvel::livekit::DesktopSource& source);
  void thumbnailChanged(const qorvel::livekit::DesktopSource& source);
};

// The capturer of this platform: the screens Qt knows (thumbnails grabbed from them). Windows of
// other programs are not listed here yet.
std::shared_ptr<DesktopCapturer> createDesktopCapturer();

}  // namespace qorvel::livekit
