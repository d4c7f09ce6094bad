// Community and member endpoints.
#include "core/api/api_client.h"

#include "base/errors/errors.h"
#include "core/api/request_values.h"
#include "core/models/json_read.h"

namespace qorvel {

using api_values::integerOrText;
using api_values::text;

namespace {

// As with the channel paths, the id goes through pathSegment, and the fixed tail is appended
// unencoded.
QString communityPath(const QString& communityId, const char* tail = "") {
  return QStringLiteral("/communities/") + pathSegment(communityId) + QLatin1String(tail);
}

// A value of a community object copied as it came; JSON null when absent.
Json valueOrNull(const Json& object, const char* key) {
  const Json* value = json::field(object, key);
  return value != nullptr ? *value : Json(nullptr);
}

}  // namespace

// One request returns every community. The result is a flat list of their channels.
QCoro::Task<QList<Channel>> ApiClient::channels() {
  const ApiReply reply = co_await http_->send("GET", QStringLiteral("/communities"));
  co_return parseChannels(reply.body);
}

QList<Channel> ApiClient::parseChannels(const Json& body) {
  QList<Channel> result;
  // A community whose "channels" is missing or is not an array adds nothing. Non-object channel
  // entries are skipped one by one.
  for (const Json& community : listFrom(body)) {
    const Json* channels = json::field(community, "channels");
    if (channels == nullptr || !channels->is_array()) continue;
    // Name, avatar, role and id are read once per community and then stamped onto each of its
    // channels.
    const Json name = text(json::text(community, "name"));
    const Json avatar = valueOrNull(community, "avatar_url");
    const Json role = valueOrNull(community, "role");
    const QString communityId = json::text(community, "id");
    for (const Json& channel : *channels) {
      if (!channel.is_object()) continue;
      Json copy = channel;
      // The workspace groups channels by this id: without it two communities would merge.
      if (json::text(copy, "community_id").isEmpty()) copy["community_id"] = text(communityId);
      copy["community_name"] = name;
      copy["community_role"] = role;
      copy["community_avatar_url"] = avatar;
      result.push_back(Channel::fromJson(copy));
    }
  }
  return result;
}

QCoro::Task<QString> ApiClient::createCommunity(QString name) {
  const Json payload = Json{{"name", text(name.trimmed())}};
  const ApiReply reply = co_await http_->send("POST", QStringLiteral("/communities"), payload);
  const QString id = json::text(dataMap(reply.body), "id");
  // A reply without an id throws, so a returned id is always non-empty.
  if (id.isEmpty()) throw ApiException(QStringLiteral("服务器未返回有效的社区编号"));
  co_return id;
}

QCoro::Task<void> ApiClient::updateCommunity(QString communityId, QString name) {
  const Json payload = Json{{"name", text(name.trimmed())}};
  co_await call("PATCH", communityPath(communityId), payload);
}

QCoro::Task<void> ApiClient::deleteCommunity(QString communityId) {
  co_await call("DELETE", communityPath(communityId));
}

QCoro::Task<std::optional<QString>> ApiClient::uploadCommunityAvatar(QString communityId,
                                                                     PreparedImage image) {
  const ApiReply reply =
      co_await http_->sendForm(communityPath(communityId, "/avatar"), QList<FormField>(),
                               QStringLiteral("avatar"), image.filename, image.bytes);
  const Json data = dataMap(reply.body);
  const Json* url = json::field(data, "avatar_url");
  // A missing, non-string or empty "avatar_url" gives nullopt instead of throwing. The upload
  // itself is still treated as done.
  if (url == nullptr || !url->is_string() || url->get_ref<const std::string&>().empty())
    co_return std::nullopt;
  co_return QString::fromStdString(url->get<std::string>());
}

QCoro::Task<CommunityInvite> ApiClient::communityInvite(QString communityId) {
  const ApiReply reply = co_await http_->send("GET", communityPath(communityId, "/invite"));
  CommunityInvite invite = CommunityInvite::fromJson(dataMap(reply.body));
  // The invite must have both a code and a URL, or it throws.
  if (invite.code.isEmpty() || invite.url.isEmpty())
    throw ApiException(QStringLiteral("服务器未返回有效的邀请码"));
  co_return invite;
}

QCoro::Task<void> ApiClient::leaveCommunity(QString communityId) {
  co_await call("DELETE", communityPath(communityId, "/membership"));
}

QCoro::Task<QList<CommunityMember>> ApiClient::listMembers(QString communityId) {
  const ApiReply reply = co_await http_->send("GET", communityPath(communityId, "/members"));
  const Json data = dataMap(reply.body);
  QList<CommunityMember> members;
  const Json* list = json::field(data, "members");
  // A missing or non-array "members" gives an empty list. Non-object entries are skipped.
  if (list == nullptr || !list->is_array()) co_return members;
  for (const Json& member : *list)
    if (member.is_object()) members.push_back(CommunityMember::fromJson(member));
  co_return members;
}

QCoro::Task<void> ApiClient::updateMembership(QString communityId, QString userId, QString role) {
  const Json payload = Json{{"user_id", text(userId)}, {"role", text(role)}};
  co_await call("PUT", communityPath(communityId, "/memberships"), payload);
}

QCoro::Task<void> ApiClient::kickMember(QString communityId, QString userId) {
  // The user id is encoded as its own segment, so a slash inside it cannot change which path is
  // addressed.
  co_await call("DELETE", communityPath(communityId, "/memberships/") + pathSegment(userId));
}

QCoro::Task<void> ApiClient::banMember(QString communityId, QString userId) {
  // The ban is posted with an empty JSON object as its body.
  co_await call("POST", communityPath(communityId, "/bans/") + pathSegment(userId), Json::object());
}

QCoro::Task<void> ApiClient::createVoiceChannel(QString communityId, QString name) {
  const Json payload = Json{{"name", text(name.trimmed())}, {"type", "voice"}};
  co_await call("POST", communityPath(communityId, "/channels"), payload);
}

QCoro::Task<void> ApiClient::reorderVoiceChannels(QString communityId, QStringList channelIds) {
  Json ids = Json::array();
  // The ids are kept in the given order. Each one is converted through integerOrText.
  for (const QString& id : channelIds) ids.push_back(integerOrText(id));
  const Json payload = Json{{"channel_ids", ids}};
  co_await call("PUT", communityPath(communityId, "/channels/reorder"), payload);
}

}  // namespace qorvel
