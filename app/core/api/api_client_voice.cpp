// Voice-channel moderation and screen-share endpoints.
#include "core/api/api_client.h"

#include "core/api/request_values.h"

namespace qorvel {

using api_values::text;

namespace {

// Voice paths live under "/voice/channels/", not "/channels/". The channel id goes through
// pathSegment.
QString voicePath(const QString& channelId, const char* tail = "") {
  return QStringLiteral("/voice/channels/") + pathSegment(channelId) + QLatin1String(tail);
}

// For example, channel "7" and user "u1" with "/mute" give "/voice/channels/7/members/u1/mute".
// Both ids are encoded.
QString memberPath(const QString& channelId, const QString& userId, const char* tail = "") {
  return voicePath(channelId, "/members/") + pathSegment(userId) + QLatin1String(tail);
}

}  // namespace

QCoro::Task<void> ApiClient::setVoiceChannelPassword(QString channelId, QString password) {
  const Json payload = Json{{"password", text(password)}};
  co_await call("PUT", voicePath(channelId, "/password"), payload);
}

QCoro::Task<void> ApiClient::removeVoiceChannelPassword(QString channelId) {
  co_await call("DELETE", voicePath(channelId, "/password"));
}

QCoro::Task<void> ApiClient::setVoiceChannelLocked(QString channelId, bool locked) {
  // One endpoint, where POST sets the lock and DELETE clears it.
  const char* verb = locked ? "POST" : "DELETE";
  co_await call(verb, voicePath(channelId, "/lock"));
}

QCoro::Task<void> ApiClient::claimScreenShare(QString channelId, QString quality) {
  // "force" is always false from this client.
  const Json payload = Json{{"quality", text(quality)}, {"force", false}};
  co_await call("POST", voicePath(channelId, "/screen-share/claim"), payload);
}

// The same claim path as claimScreenShare. The DELETE verb releases it.
QCoro::Task<void> ApiClient::releaseScreenShare(QString channelId) {
  co_await call("DELETE", voicePath(channelId, "/screen-share/claim"));
}

QCoro::Task<void> ApiClient::touchScreenShare(QString channelId) {
  co_await call("POST", voicePath(channelId, "/screen-share/touch"));
}

QCoro::Task<void> ApiClient::muteVoiceMember(QString channelId, QString userId) {
  co_await call("POST", memberPath(channelId, userId, "/mute"));
}

QCoro::Task<void> ApiClient::unmuteVoiceMember(QString channelId, QString userId) {
  co_await call("DELETE", memberPath(channelId, userId, "/mute"));
}

QCoro::Task<void> ApiClient::removeVoiceMember(QString channelId, QString userId) {
  // No tail, so the DELETE targets the member path itself.
  co_await call("DELETE", memberPath(channelId, userId));
}

QCoro::Task<void> ApiClient::stopMemberScreenShare(QString channelId, QString userId) {
  co_await call("POST", memberPath(channelId, userId, "/stop-screen-share"));
}

QCoro::Task<void> ApiClient::moveVoiceMember(QString channelId, QString userId,
                                             QString destinationChannelId) {
  // The destination travels in the body, while the source channel and user are in the path.
  const Json payload = Json{{"destination_channel_id", text(destinationChannelId)}};
  co_await call("POST", memberPath(channelId, userId, "/move"), payload);
}

}  // namespace qorvel
