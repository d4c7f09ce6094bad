#pragma once

#include "host/channels/handler_support.h"
#include "host/channels/voice_overlay_view.h"
#include "platform/channels/method_channel.h"

namespace qorvel::host {

// Serves "zandrel/voice_overlay" and keeps what the overlay shows.
class VoiceOverlayHandler {
 public:
  VoiceOverlayHandler(channels::Messenger* messenger, VoiceOverlayView* view);
  ~VoiceOverlayHandler();

  const VoiceOverlayState& state() const { return state_; }

 private:
  void handle(const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> result);
  void setConfig(const channels::ValueMap& args);
  void setSession(const channels::ValueMap& args);
  QCoro::Task<void> setMembers(QList<OverlayMember> members,
                               std::unique_ptr<channels::MethodResult> result);

  channels::MethodChannel channel_;
  VoiceOverlayView* view_;
  VoiceOverlayState state_;
  AliveToken _alive = makeAliveToken();
};

// The member list a "members" value stands for: map elements only, at most
// 16, unnamed members shown as "用户".
QList<OverlayMember> overlayMembersFrom(const channels::ValueList& members);

}  // namespace qorvel::host
