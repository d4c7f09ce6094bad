#pragma once

#include "host/channels/voice_overlay_view.h"
#include "host/overlay/voice_overlay_painter.h"

#include <QWidget>

namespace qorvel::host {

// The overlay's own window: frameless, translucent, above other windows, and out of the way:
// it takes neither the focus nor any click (they reach the window below). Created hidden.
class VoiceOverlayWindow : public QWidget {
  Q_OBJECT

 public:
  explicit VoiceOverlayWindow(overlay::AvatarLookup avatar = {});

  // What the next drawing shows.
  void setContent(QList<OverlayMember> members, double scale, double opacity);
  // Back above a window that was raised since (a game taking the focus).
  void keepOnTop();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  overlay::AvatarLookup avatar_;
  QList<OverlayMember> members_;
  double scale_ = 1;
  double opacity_ = 1;
};

}  // namespace qorvel::host
