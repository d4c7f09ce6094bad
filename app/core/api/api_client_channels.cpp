// Channel and message-list endpoints.
#include "core/api/api_client.h"

#include "base/errors/errors.h"
#include "core/api/client_id.h"
#include "core/api/request_values.h"
#include "core/models/json_read.h"

#include <algorithm>

namespace qorvel {

using api_values::isSet;
using api_values::text;

namespace {

// Sent as the "limit" query item on every page request.
constexpr int kMessagePageSize = 50;

// Every id goes through pathSegment, so an empty id, "." or ".." throws before any request is
// made. An id such as "a/b" becomes "/channels/a%2Fb".
QString channelPath(const QString& channelId, const char* tail = "") {
  return QStringLiteral("/channels/") + pathSegment(channelId) + QLatin1String(tail);
}

// Keeps the order the server sends. parseMessagePage reverses it afterwards. Other callers get it
// unchanged.
QList<ChatMessage> messagesOf(const Json& body) {
  QList<ChatMessage> messages;
  for (const Json& item : ApiClient::listFrom(body))
    messages.push_back(ChatMessage::fromJson(item));
  return messages;
}

// The next older page's cursor: "next_cursor", else "meta"."next_cursor"; only a non-empty text
// counts.
std::optional<QString> nextCursorOf(const Json& body) {
  if (!body.is_object()) return std::nullopt;
  const Json* cursor = json::field(body, "next_cursor");
  if (json::isMissing(cursor)) {
    if (const Json* meta = json::objectField(body, "meta"))
      cursor = json::field(*meta, "next_cursor");
  }
  // A cursor that is a number, null or "" gives nullopt. For example,
  // {"meta":{"next_cursor":"abc"}} gives "abc".
  if (cursor == nullptr || !cursor->is_string() || cursor->get_ref<const std::string&>().empty())
    return std::nullopt;
  return QString::fromStdString(cursor->get<std::string>());
}

}  // namespace

// A description that is blank after trimming is sent as JSON null, not as an empty string. The
// name is always sent trimmed.
QCoro::Task<void> ApiClient::updateChannel(QString channelId, QString name, QString description) {
  const QString trimmedDescription = description.trimmed();
  const Json payload = Json{
      {"name", text(name.trimmed())},
      {"description", trimmedDescription.isEmpty() ? Json(nullptr) : text(trimmedDescription)}};
  co_await call("PUT", channelPath(channelId), payload);
}

QCoro::Task<void> ApiClient::deleteChannel(QString channelId) {
  co_await call("DELETE", channelPath(channelId));
}

QCoro::Task<ChannelPreview> ApiClient::channelPreview(QString channelId) {
  const ApiReply reply = co_await http_->send("GET", channelPath(channelId, "/preview"));
  co_return ChannelPreview::fromJson(dataMap(reply.body));
}

QCoro::Task<Channel> ApiClient::updateChannelNotification(QString channelId, bool muted,
                                                          QString notifyLevel) {
  const Json payload = Json{{"muted", muted}, {"notify_level", text(notifyLevel)}};
  const ApiReply reply =
      co_await http_->send("PUT", channelPath(channelId, "/notification"), payload);
  const Json data = dataMap(reply.body);
  // A partial channel: callers read only the id, the mute flag and the level.
  Channel channel;
  // Missing fields fall back to the requested channel id and to level "all".
  channel.id = json::text(data, "channel_id", channelId);
  channel.muted = json::flag(data, "muted");
  channel.notifyLevel = json::text(data, "notify_level", QStringLiteral("all"));
  co_return channel;
}

// Without a message id, an empty JSON object is still sent as the body.
QCoro::Task<void> ApiClient::markChannelRead(QString channelId, std::optional<QString> messageId) {
  Json body = Json::object();
  if (isSet(messageId)) body["message_id"] = text(*messageId);
  co_await call("PUT", channelPath(channelId, "/read"), body);
}

// The query is limit=50, plus cursor=<value> only when a cursor is given. The first page is asked
// for without one.
QCoro::Task<MessagePage> ApiClient::messagePage(QString channelId, std::optional<QString> cursor) {
  QueryItems query{{QStringLiteral("limit"), QString::number(kMessagePageSize)}};
  if (isSet(cursor)) query.append({QStringLiteral("cursor"), *cursor});
  const ApiReply reply =
      co_await http_->send("GET", channelPath(channelId, "/messages"), std::nullopt, query);
  co_return parseMessagePage(reply.body);
}

MessagePage ApiClient::parseMessagePage(const Json& body) {
  MessagePage page;
  page.messages = messagesOf(body);
  // After the reverse, the list runs oldest first. For example, server order [m3, m2, m1] becomes
  // [m1, m2, m3].
  std::reverse(page.messages.begin(), page.messages.end());  // the server sends the newest first
  page.nextCursor = nextCursorOf(body);
  return page;
}

// Returns only the first page. Its cursor is dropped, so older messages are not loaded through
// this method.
QCoro::Task<QList<ChatMessage>> ApiClient::messages(QString channelId) {
  MessagePage page = co_await messagePage(std::move(channelId));
  co_return page.messages;
}

QCoro::Task<QList<ChatMessage>> ApiClient::pinnedMessages(QString channelId) {
  const ApiReply reply = co_await http_->send("GET", channelPath(channelId, "/messages/pinned"));
  co_return messagesOf(reply.body);
}

QCoro::Task<QList<ChatMessage>> ApiClient::searchMessages(QString channelId, QString query) {
  // The search text is trimmed. An empty result is still sent, as "q=".
  const QueryItems search{{QStringLiteral("q"), query.trimmed()}};
  const ApiReply reply =
      co_await http_->send("GET", channelPath(channelId, "/messages/search"), std::nullopt, search);
  co_return messagesOf(reply.body);
}

QCoro::Task<ChatMessage> ApiClient::sendMessage(QString channelId, QString body,
                                                SendMessageOptions options) {
  // A caller-supplied client id is used as given. Otherwise a fresh one is generated, so each send
  // carries one.
  Json request{{"client_id", text(options.clientId ? *options.clientId : generateClientId())},
               {"body", text(body)}};
  if (isSet(options.replyToId)) request["reply_to_id"] = text(*options.replyToId);
  co_return co_await messageCall("POST", channelPath(channelId, "/messages"), request);
}

QCoro::Task<ChatMessage> ApiClient::sendImageMessage(QString channelId, PreparedImage image,
                                                     QString caption) {
  // Image messages always get a newly generated client id, and a caption only when it is non-blank
  // after trimming.
  QList<FormField> fields{{QStringLiteral("client_id"), generateClientId()}};
  if (const QString trimmed = caption.trimmed(); !trimmed.isEmpty())
    fields.append({QStringLiteral("body"), trimmed});
  const ApiReply reply =
      co_await http_->sendForm(channelPath(channelId, "/messages/images"), fields,
                               QStringLiteral("image"), image.filename, image.bytes);
  co_return ChatMessage::fromJson(dataMap(reply.body));
}

QCoro::Task<LiveKitCredentials> ApiClient::liveKitCredentials(QString channelId,
                                                              std::optional<QString> password) {
  Json body = Json::object();
  if (isSet(password)) body["password"] = text(*password);
  const ApiReply reply = co_await http_->send("POST", channelPath(channelId, "/voice-token"), body);
  LiveKitCredentials credentials = LiveKitCredentials::fromJson(dataMap(reply.body));
  // A reply missing either the url or the token throws, so callers never receive half a set of
  // credentials.
  if (credentials.url.isEmpty() || credentials.token.isEmpty())
    throw ApiException(QStringLiteral("服务器未返回有效的语音房间凭据"));
  co_return credentials;
}

}  // namespace qorvel
