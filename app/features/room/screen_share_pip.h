#pragma once

#include "platform/state/state.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QSlider;

namespace qorvel {

namespace livekit {
class VideoTrack;
}

class ShareGlyphButton;
class VoiceRoomController;

// The small player floating over the room page: the share's picture, a drag to move it, a
// double click to open the large viewer, and a strip with sound, expand and close.
class ScreenSharePipOverlay : public QWidget {
  Q_OBJECT
 public:
  static constexpr QSize kSize{280, 158};

  ScreenSharePipOverlay(state::Container& container, std::shared_ptr<livekit::VideoTrack> track,
                        std::optional<QString> sharerName, QWidget* parent);
  ~ScreenSharePipOverlay() override;

  // The player's top-left corner for a wanted one, kept 8 from the page's edges.
  static QPoint clampedPosition(const QPointF& wanted, const QSize& page);
  QPointF position() const { return position_; }
  void setPosition(const QPointF& wanted);
  bool showsVolume() const { return showVolume_; }
  ShareGlyphButton* soundButton() const { return sound_; }
  QSlider* volumeSlider() const { return slider_; }
  ShareGlyphButton* expandButton() const { return expand_; }
  ShareGlyphButton* closeButton() const { return close_; }
  const std::shared_ptr<livekit::VideoTrack>& track() const { return track_; }

  void _expand();
  // Keeps the player inside the page after the page changed size.
  void reclamp();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void render();

  state::Container& container_;
  VoiceRoomController& voice_;
  std::shared_ptr<livekit::VideoTrack> track_;
  std::optional<QString> sharerName_;
  state::Subscription subscription_;
  QPointF position_{16, 96};
  bool showVolume_ = false;
  std::optional<QPointF> dragFrom_;
  QWidget* video_ = nullptr;
  QWidget* strip_ = nullptr;
  ShareGlyphButton* sound_ = nullptr;
  QSlider* slider_ = nullptr;
  ShareGlyphButton* expand_ = nullptr;
  ShareGlyphButton* close_ = nullptr;
};

// Lays the player over the room page while the watch mode is pip: it waits for the share's
// picture (30 looks, 50 ms apart) and shows nothing until there is one. It covers the page but
// takes the pointer only where the player is.
class ScreenSharePipHost : public QWidget {
  Q_OBJECT
 public:
  ScreenSharePipHost(state::Container& container, QWidget* page);
  ~ScreenSharePipHost() override;

  ScreenSharePipOverlay* overlay() const { return overlay_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void render();
  void startLooking();
  void lookOnce(quint64 epoch);
  void dropOverlay();
  void updateMask();

  state::Container& container_;
  VoiceRoomController& voice_;
  state::Subscription subscription_;
  std::shared_ptr<livekit::VideoTrack> track_;
  QPointer<ScreenSharePipOverlay> overlay_;
  QPointF lastPosition_{16, 96};
  int looksLeft_ = 0;
  quint64 lookEpoch_ = 0;
};

}  // namespace qorvel
