#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace qorvel {

// The app's own outline icons, drawn as vectors so they stay sharp at every
// size. They are monochrome: elements tint them with tintedPixmap.
enum class AppIconKind {
  cloudOff,
  refresh,
  chat,
  person,
  lock,
  visibility,
  visibilityOff,
  search,
  add,
  group,
  soundWave,
  screenShare,
  info,
  warning,
  error,
  close,
  update,
  download,
  hub,
  hash,
  personAdd,
  pin,
  arrowDown,
  arrowBack,
  clock,
  reply,
  image,
  send,
  microphone,
  microphoneOff,
  key,
  notificationsOff,
  headphones,
  moreVert,
  expandMore,
  forum,
  server,
  share,
  groupFilled,
  chevronRight,
  settings,
  headsetOff,
  callEnd,
  house,
  linkOff,
  // Message actions and settings (most drawn in app_icons_more.cpp).
  copy,
  edit,
  deleteOutline,
  flag,
  pinFilled,
  darkMode,
  lightMode,
  systemMode,
  camera,
  badge,
  keyboard,
  logout,
  help,
  shield,
  document,
  speaker,
  speakerOff,
  stopScreenShare,
  moveChannel,
  personRemove,
  play,
  stop,
  tune,
};

QIcon appIcon(AppIconKind kind);

// Paints `kind` in `color` straight into `box` (a square), for custom-painted widgets.
void paintAppIcon(QPainter& painter, AppIconKind kind, const QRectF& box, const QColor& color);

// `icon` at `size` logical pixels, every opaque pixel painted in `color`.
QPixmap tintedPixmap(const QIcon& icon, int size, const QColor& color, qreal devicePixelRatio);

// The last tintedPixmap of one icon at one size, made again only for another colour or pixel
// ratio: for widgets that paint the same icon at every repaint.
class TintedPixmapCache {
 public:
  const QPixmap& pixmap(const QIcon& icon, int size, const QColor& color, qreal devicePixelRatio);

 private:
  QPixmap pixmap_;
  QColor color_;
};

}  // namespace qorvel
