#pragma once

#include "core/native/voice_overlay_bridge.h"
#include "core/preferences/setting_enums.h"
#include "platform/channels/messenger.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace qorvel {

struct UserPreferences;

// What the overlay feed reads from the voice room.
struct VoiceOverlayRoom {
  bool active = false;  // connected or reconnecting
  // In the room's order; avatarUrl as the room has it (absolute, "/"-relative or empty).
  QList<VoiceOverlayMember> members;
};

// The overlay settings as sent; scale follows from size.
struct VoiceOverlayConfig {
  bool enabled = true;
  VoiceOverlaySize size = VoiceOverlaySize::medium;
  VoiceOverlayPosition position = VoiceOverlayPosition::leftCenter;
  double opacity = 0.4;
  double scale = 1.15;

  bool operator==(const VoiceOverlayConfig&) const = default;
};
VoiceOverlayConfig voiceOverlayConfigFrom(const UserPreferences& preferences);

// An http(s) address is kept; a path starting with "/" is put behind the
// origin (scheme, host and port) of apiBaseUrl; anything else is empty, as the
// host takes only http(s) addresses.
QString absoluteOverlayAvatarUrl(const QString& text, const QString& apiBaseUrl);

// Passes the voice room and the overlay preferences to the host's overlay
// window, sending only what changed since the last call. What was sent is
// remembered before the call, so a failed call is not repeated until the
// values change again.
class VoiceOverlaySync {
 public:
  // A null messenger (no host) sends nothing.
  VoiceOverlaySync(channels::Messenger* messenger, QString apiBaseUrl);
  ~VoiceOverlaySync();
  VoiceOverlaySync(const VoiceOverlaySync&) = delete;
  VoiceOverlaySync& operator=(const VoiceOverlaySync&) = delete;

  void roomChanged(const VoiceOverlayRoom& room);
  void preferencesChanged(const UserPreferences& preferences);

 private:
  struct State;
  static QCoro::Task<void> _pushRoom(std::shared_ptr<State> state, VoiceOverlayRoom room,
                                     std::uint64_t push);

  std::shared_ptr<State> state_;
};

}  // namespace qorvel
