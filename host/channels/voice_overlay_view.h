#pragma once

#include "platform/channels/contracts/contracts.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

namespace qorvel::host {

struct OverlayMember {
  QString name;
  QString avatarUrl;  // may be empty
  bool speaking = false;
  bool muted = false;

  bool operator==(const OverlayMember&) const = default;
};

// What the overlay shows; the channel handler owns it.
struct VoiceOverlayState {
  bool enabled = channels::contracts::voice_overlay::kInitialEnabled;
  double scale = channels::contracts::voice_overlay::kInitialScale;
  double opacity = channels::contracts::voice_overlay::kInitialOpacity;
  QString position = channels::contracts::voice_overlay::kInitialPosition;
  bool active = false;
  QList<OverlayMember> members;
};

// The overlay window: decides visibility, places and draws.
class VoiceOverlayView {
 public:
  virtual ~VoiceOverlayView() = default;
  // Fetches the avatars it does not have yet (duplicates allowed).
  virtual QCoro::Task<void> loadAvatars(QStringList urls) = 0;
  // Re-evaluates visibility and position and redraws with this state.
  virtual void refresh(const VoiceOverlayState& state) = 0;
};

}  // namespace qorvel::host
