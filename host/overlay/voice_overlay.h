#pragma once

#include "host/channels/voice_overlay_view.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <functional>
#include <memory>

class QWidget;

namespace qorvel::host {

class ForegroundWindowProbe;
class OverlayAvatarCache;
class VoiceOverlayWindow;

// The voice overlay: shows the room's members over another program's full-screen window.
// Every 400 ms, and whenever the application sends something, it decides again whether to
// show, where, and redraws.
class VoiceOverlay : public QObject, public VoiceOverlayView {
  Q_OBJECT

 public:
  static constexpr int kRefreshIntervalMs = 400;
  // The monitors' full rectangles in native pixels.
  using MonitorList = std::function<QList<QRect>()>;

  VoiceOverlay(QWidget* owner, std::unique_ptr<ForegroundWindowProbe> probe,
               OverlayAvatarCache* avatars, QObject* parent = nullptr);
  ~VoiceOverlay() override;

  QCoro::Task<void> loadAvatars(QStringList urls) override;
  void refresh(const VoiceOverlayState& state) override;

  VoiceOverlayWindow* window() const { return window_.get(); }
  void setMonitorList(MonitorList monitors) { monitors_ = std::move(monitors); }
  // Qt's screens as native rectangles.
  static QList<QRect> screenMonitors();

 private:
  void _reevaluate();

  QPointer<QWidget> owner_;
  std::unique_ptr<ForegroundWindowProbe> probe_;
  QPointer<OverlayAvatarCache> avatars_;
  std::unique_ptr<VoiceOverlayWindow> window_;
  MonitorList monitors_ = &VoiceOverlay::screenMonitors;
  VoiceOverlayState state_;
  QTimer timer_;
};

}  // namespace qorvel::host
