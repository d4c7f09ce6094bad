#pragma once

#include "platform/state/state.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QSlider;
class QToolButton;

namespace qorvel {

namespace livekit {
class VideoTrack;
}

class ShareGlyphButton;
class ShareVideoView;
class VoiceRoomController;
class WindowManager;

// The large viewer of a share: the picture with its sound, volume, receive quality, refresh,
// picture-in-picture and full-screen controls in two bars that show while the pointer is near
// them, a slider is dragged or the user pinned them (Space, Enter).
class ScreenShareViewer : public QWidget {
  Q_OBJECT
 public:
  ScreenShareViewer(state::Container& container, std::shared_ptr<livekit::VideoTrack> track,
                    std::optional<QString> sharerName, std::function<void()> onClose,
                    std::function<void()> onPip, QWidget* parent = nullptr);
  ~ScreenShareViewer() override;

  // The viewer's size in a window that is not full screen: 16:9 inside the allowed box.
  static QSizeF framedSize(const QSizeF& window);

  bool controlsVisible() const { return controlsShown_; }
  bool controlsPinned() const { return controlsPinned_; }
  bool osFullscreen() const { return osFullscreen_; }
  QString title() const;
  ShareGlyphButton* soundButton() const { return sound_; }
  QSlider* volumeSlider() const { return slider_; }
  QToolButton* qualityButton() const { return quality_; }
  ShareGlyphButton* refreshButton() const { return refresh_; }
  ShareGlyphButton* pipButton() const { return pip_; }
  ShareGlyphButton* fullscreenButton() const { return fullscreen_; }
  ShareGlyphButton* closeButton() const { return close_; }

  void _close();

 signals:
  // Full screen went on or off: the dialog lays the viewer out again.
  void framingChanged();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void render();
  void updateControls();
  void readFullscreen();
  void setFullscreen(bool on);
  void rebuildQualityMenu();

  state::Container& container_;
  VoiceRoomController& voice_;
  WindowManager* windowManager_;
  std::optional<QString> sharerName_;
  std::function<void()> onClose_;
  std::function<void()> onPip_;
  state::Subscription subscription_;

  ShareVideoView* video_ = nullptr;
  QWidget* topBar_ = nullptr;
  QWidget* bottomBar_ = nullptr;
  QLabel* title_ = nullptr;
  ShareGlyphButton* close_ = nullptr;
  ShareGlyphButton* sound_ = nullptr;
  QSlider* slider_ = nullptr;
  QToolButton* quality_ = nullptr;
  ShareGlyphButton* refresh_ = nullptr;
  ShareGlyphButton* pip_ = nullptr;
  ShareGlyphButton* fullscreen_ = nullptr;

  bool topHover_ = false;
  bool bottomHover_ = false;
  bool sliderDragging_ = false;
  bool controlsPinned_ = false;
  bool osFullscreen_ = false;
  bool controlsShown_ = false;
  bool firstShow_ = true;
};

// The viewer's dialog: a black barrier at 55 % over the whole window with the viewer on it; a
// click on the barrier or Escape closes it without a result.
class ScreenShareViewerDialog : public QWidget {
  Q_OBJECT
 public:
  ScreenShareViewerDialog(state::Container& container, std::shared_ptr<livekit::VideoTrack> track,
                          std::optional<QString> sharerName, QWidget* window);
  ScreenShareViewer* viewer() const { return viewer_; }
  // Closes once: "pip" or no result.
  void closeWith(std::optional<QString> result);
  bool isClosing() const { return closing_; }

 signals:
  void finished(const QString& result, bool hasResult);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();

  ScreenShareViewer* viewer_ = nullptr;
  bool closing_ = false;
  bool pressedOnBarrier_ = false;
};

// The dialog of the window that `context` is in, while one is open.
ScreenShareViewerDialog* openScreenShareViewerDialog(QWidget* context);

// Shows the viewer over the whole window and returns when it has closed: with its
// picture-in-picture button the watch mode becomes pip, otherwise idle (if still theater) and
// the window leaves full screen.
QCoro::Task<void> openScreenShareViewer(QWidget* context, state::Container& container,
                                        std::optional<QString> sharerName,
                                        std::shared_ptr<livekit::VideoTrack> track);

}  // namespace qorvel
