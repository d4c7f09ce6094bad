/*
 * Feeds the host's overlay window from voice room snapshots and preference changes, and sends only
 * values that differ from what was last sent. Each public call starts a detached coroutine. The
 * coroutines hold the shared State by value, so they can finish after this object is gone. Room
 * pushes are numbered, and a push whose session call is overtaken by a newer one leaves the member
 * list to that newer push.
 */
#include "core/native/voice_overlay_sync.h"

#include "base/async/detached.h"
#include "core/preferences/user_preferences.h"

#include <QUrl>

namespace qorvel {

// The last-sent values start empty, so the first room state and the first config are always sent;
// lastPush counts the pushes started.
struct VoiceOverlaySync::State {
  channels::Messenger* messenger = nullptr;
  QString apiBaseUrl;
  std::uint64_t lastPush = 0;
  std::optional<bool> lastActive;
  std::optional<QList<VoiceOverlayMember>> lastMembers;
  std::optional<VoiceOverlayConfig> lastConfig;
};

// scale is recomputed from size, so two configs differ in scale only when their sizes differ.
VoiceOverlayConfig voiceOverlayConfigFrom(const UserPreferences& preferences) {
  return {.enabled = preferences.voiceOverlayEnabled,
          .size = preferences.voiceOverlaySize,
          .position = preferences.voiceOverlayPosition,
          .opacity = preferences.voiceOverlayOpacity,
          .scale = voiceOverlayScaleFor(preferences.voiceOverlaySize)};
}

QString absoluteOverlayAvatarUrl(const QString& text, const QString& apiBaseUrl) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return {};
  const QUrl url(trimmed, QUrl::StrictMode);
  if (!url.isValid()) return {};
  if (!url.scheme().isEmpty()) {
    const QString scheme = url.scheme().toLower();
    // An address with a scheme is returned as trimmed, not normalized; any scheme but http or
    // https gives empty.
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ? trimmed : QString();
  }
  if (!trimmed.startsWith(QLatin1Char('/'))) return {};
  const QUrl base(apiBaseUrl);
  // An apiBaseUrl without a host, such as an empty or relative one, leaves no origin to put the
  // path behind.
  if (!base.isValid() || base.host().isEmpty()) return {};
  return base.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                       QUrl::RemoveUserInfo)
             .toString(QUrl::FullyEncoded) +
         trimmed;
}

VoiceOverlaySync::VoiceOverlaySync(channels::Messenger* messenger, QString apiBaseUrl)
    : state_(std::make_shared<State>()) {
  state_->messenger = messenger;
  state_->apiBaseUrl = std::move(apiBaseUrl);
}

VoiceOverlaySync::~VoiceOverlaySync() = default;

void VoiceOverlaySync::roomChanged(const VoiceOverlayRoom& room) {
  if (!state_->messenger) return;
  // The counter is bumped before the coroutine starts, so each push can compare its own number
  // with the latest.
  detached(_pushRoom(state_, room, ++state_->lastPush), "voice overlay session");
}

QCoro::Task<void> VoiceOverlaySync::_pushRoom(std::shared_ptr<State> state, VoiceOverlayRoom room,
                                              std::uint64_t push) {
  if (state->lastActive != room.active) {
    state->lastActive = room.active;
    // Awaited into a local: GCC 12 never destroys the task awaited in a condition.
    const bool sent = co_await sendVoiceOverlaySession(state->messenger, room.active);
    if (!sent) co_return;
    // A newer room state came while the host answered: that push sends its members.
    if (push != state->lastPush) co_return;
  }
  if (!room.active) {
    // The next session sends its members even when they are the same.
    state->lastMembers.reset();
    co_return;
  }
  QList<VoiceOverlayMember> members;
  members.reserve(room.members.size());
  for (VoiceOverlayMember member : std::as_const(room.members)) {
    member.avatarUrl = absoluteOverlayAvatarUrl(member.avatarUrl, state->apiBaseUrl);
    members.push_back(std::move(member));
  }
  // Compared after the avatar rewrite, so a changed relative address that resolves to the same
  // absolute one sends nothing.
  if (state->lastMembers == members) co_return;
  state->lastMembers = members;
  co_await sendVoiceOverlayMembers(state->messenger, std::move(members));
}

void VoiceOverlaySync::preferencesChanged(const UserPreferences& preferences) {
  if (!state_->messenger) return;
  const VoiceOverlayConfig config = voiceOverlayConfigFrom(preferences);
  if (state_->lastConfig == config) return;
  state_->lastConfig = config;
  detached(sendVoiceOverlayConfig(state_->messenger, config.enabled, config.size, config.opacity,
                                  config.position),
           "voice overlay config");
}

}  // namespace qorvel
