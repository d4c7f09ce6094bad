#pragma once

#include "base/json/json.h"
#include "core/api/api_http.h"
#include "core/models/app_user.h"
#include "core/models/app_version_info.h"
#include "core/models/channel.h"
#include "core/models/channel_preview.h"
#include "core/models/chat_message.h"
#include "core/models/community_invite.h"
#include "core/models/community_member.h"
#include "core/models/invite_preview.h"
#include "core/models/livekit_credentials.h"
#include "core/models/message_page.h"
#include "core/models/platform_announcement.h"
#include "core/models/prepared_image.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qorvel {

// The outcome of signing in or registering.
struct AuthResult {
  QString token;
  AppUser user;
};

// A pending forced move to another voice channel; every field is null when none.
struct VoiceRelocation {
  std::optional<QString> communityId;
  std::optional<QString> destinationChannelId;
  std::optional<QString> ticket;
};

struct SendMessageOptions {
  std::optional<QString> clientId;  // a new one is drawn when none is given
  std::optional<QString> replyToId;
};

// All talk with the REST API. Every method fails with a TransportFailure that
// carries the user-facing ApiException when the request fails, or with an
// ApiException when a value the reply must hold is missing.
class ApiClient {
 public:
  using TokenGetter = ApiHttp::TokenGetter;
  using BanHandler = ApiHttp::BanHandler;

  // tokenGetter is asked before every request; onBanned gets the ban message
  // before the caller sees the failure.
  ApiClient(TokenGetter tokenGetter, BanHandler onBanned);
  // The same against another base address (tests).
  ApiClient(TokenGetter tokenGetter, BanHandler onBanned, QString baseUrl);
  ~ApiClient();
  ApiClient(const ApiClient&) = delete;
  ApiClient& operator=(const ApiClient&) = delete;

  void setConnectTimeout(std::chrono::milliseconds timeout);
  void setIdleTimeout(std::chrono::milliseconds timeout);

  // Sign-in, profile and presence.
  QCoro::Task<AuthResult> authenticate(QString nickname, QString password, bool registering);
  QCoro::Task<void> logout();
  QCoro::Task<AppUser> me();
  QCoro::Task<AppUser> updateProfile(QString nickname);
  QCoro::Task<AppUser> uploadAvatar(PreparedImage image);
  QCoro::Task<void> updatePassword(QString currentPassword, QString newPassword);
  QCoro::Task<void> updatePresence(std::optional<QString> activityType,
                                   std::optional<QString> activityName);
  QCoro::Task<VoiceRelocation> peekVoiceRelocation();
  QCoro::Task<QString> claimVoiceRelocation(QString ticket);

  // Communities and members.
  QCoro::Task<QList<Channel>> channels();
  QCoro::Task<QString> createCommunity(QString name);
  QCoro::Task<void> updateCommunity(QString communityId, QString name);
  QCoro::Task<void> deleteCommunity(QString communityId);
  QCoro::Task<std::optional<QString>> uploadCommunityAvatar(QString communityId,
                                                            PreparedImage image);
  QCoro::Task<CommunityInvite> communityInvite(QString communityId);
  QCoro::Task<void> leaveCommunity(QString communityId);
  QCoro::Task<QList<CommunityMember>> listMembers(QString communityId);
  QCoro::Task<void> updateMembership(QString communityId, QString userId, QString role);
  QCoro::Task<void> kickMember(QString communityId, QString userId);
  QCoro::Task<void> banMember(QString communityId, QString userId);
  QCoro::Task<void> createVoiceChannel(QString communityId, QString name);
  QCoro::Task<void> reorderVoiceChannels(QString communityId, QStringList channelIds);

  // Channels and messages.
  QCoro::Task<void> updateChannel(QString channelId, QString name, QString description);
  QCoro::Task<void> deleteChannel(QString channelId);
  QCoro::Task<ChannelPreview> channelPreview(QString channelId);
  QCoro::Task<Channel> updateChannelNotification(QString channelId, bool muted,
                                                 QString notifyLevel);
  QCoro::Task<void> markChannelRead(QString channelId, std::optional<QString> messageId);
  QCoro::Task<MessagePage> messagePage(QString channelId,
                                       std::optional<QString> cursor = std::nullopt);
  QCoro::Task<QList<ChatMessage>> messages(QString channelId);
  QCoro::Task<QList<ChatMessage>> pinnedMessages(QString channelId);
  QCoro::Task<QList<ChatMessage>> searchMessages(QString channelId, QString query);
  // Pass options as a named value inside co_await: GCC 12 destroys an aggregate
  // temporary twice when it is an argument inside a co_await expression.
  QCoro::Task<ChatMessage> sendMessage(QString channelId, QString body,
                                       SendMessageOptions options = SendMessageOptions());
  QCoro::Task<ChatMessage> sendImageMessage(QString channelId, PreparedImage image,
                                            QString caption);
  QCoro::Task<LiveKitCredentials> liveKitCredentials(QString channelId,
                                                     std::optional<QString> password);

  // Messages and reports.
  QCoro::Task<ChatMessage> editMessage(QString messageId, QString body);
  QCoro::Task<void> deleteMessage(QString messageId);
  QCoro::Task<ChatMessage> pinMessage(QString messageId);
  QCoro::Task<ChatMessage> unpinMessage(QString messageId);
  QCoro::Task<ChatMessage> reactMessage(QString messageId, QString emoji);
  QCoro::Task<ChatMessage> unreactMessage(QString messageId, QString emoji);
  QCoro::Task<void> submitReport(QString targetMessageId, QString reason,
                                 std::optional<QString> details);

  // Voice channels.
  QCoro::Task<void> setVoiceChannelPassword(QString channelId, QString password);
  QCoro::Task<void> removeVoiceChannelPassword(QString channelId);
  QCoro::Task<void> setVoiceChannelLocked(QString channelId, bool locked);
  QCoro::Task<void> claimScreenShare(QString channelId, QString quality);
  QCoro::Task<void> releaseScreenShare(QString channelId);
  QCoro::Task<void> touchScreenShare(QString channelId);
  QCoro::Task<void> muteVoiceMember(QString channelId, QString userId);
  QCoro::Task<void> unmuteVoiceMember(QString channelId, QString userId);
  QCoro::Task<void> removeVoiceMember(QString channelId, QString userId);
  QCoro::Task<void> stopMemberScreenShare(QString channelId, QString userId);
  QCoro::Task<void> moveVoiceMember(QString channelId, QString userId,
                                    QString destinationChannelId);

  // Invites and platform.
  QCoro::Task<InvitePreview> invitePreview(QString code);
  QCoro::Task<QString> joinCommunity(QString codeOrLink);
  QCoro::Task<QList<PlatformAnnouncement>> activeAnnouncements();
  QCoro::Task<AppVersionInfo> appVersion();

  // The result rules of `messagePage` and `channels`, from a decoded reply body.
  static MessagePage parseMessagePage(const Json& body);
  static QList<Channel> parseChannels(const Json& body);
  // The reply's "data" object, else the body itself when it is an object, else {}.
  static Json dataMap(const Json& body);
  // The JSON objects of the body's list (or of its "data" list), others dropped.
  static QList<Json> listFrom(const Json& body);

 private:
  QCoro::Task<ChatMessage> messageCall(const char* verb, QString path,
                                       std::optional<Json> body = std::nullopt);
  QCoro::Task<void> call(const char* verb, QString path, std::optional<Json> body = std::nullopt);

  std::unique_ptr<ApiHttp> http_;
};

}  // namespace qorvel
