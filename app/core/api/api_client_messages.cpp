// Single-message and report endpoints.
#include "core/api/api_client.h"

#include "core/api/request_values.h"

namespace qorvel {

using api_values::integerOrText;
using api_values::text;

namespace {

// The message id goes through pathSegment, so an empty id throws before any request.
QString messagePath(const QString& messageId, const char* tail = "") {
  return QStringLiteral("/messages/") + pathSegment(messageId) + QLatin1String(tail);
}

}  // namespace

QCoro::Task<ChatMessage> ApiClient::editMessage(QString messageId, QString body) {
  // Only the body is sent, trimmed. The edited message is parsed through messageCall.
  const Json payload = Json{{"body", text(body.trimmed())}};
  co_return co_await messageCall("PATCH", messagePath(messageId), payload);
}

QCoro::Task<void> ApiClient::deleteMessage(QString messageId) {
  co_await call("DELETE", messagePath(messageId));
}

QCoro::Task<ChatMessage> ApiClient::pinMessage(QString messageId) {
  co_return co_await messageCall("POST", messagePath(messageId, "/pin"));
}

QCoro::Task<ChatMessage> ApiClient::unpinMessage(QString messageId) {
  // The same path as pinning. Only the verb differs, and both return the updated message.
  co_return co_await messageCall("DELETE", messagePath(messageId, "/pin"));
}

QCoro::Task<ChatMessage> ApiClient::reactMessage(QString messageId, QString emoji) {
  const Json payload = Json{{"emoji", text(emoji)}};
  co_return co_await messageCall("POST", messagePath(messageId, "/reactions"), payload);
}

QCoro::Task<ChatMessage> ApiClient::unreactMessage(QString messageId, QString emoji) {
  const Json payload = Json{{"emoji", text(emoji)}};
  // This DELETE carries a JSON body naming the emoji, because the path alone does not say which
  // reaction to remove.
  co_return co_await messageCall("DELETE", messagePath(messageId, "/reactions"), payload);
}

QCoro::Task<void> ApiClient::submitReport(QString targetMessageId, QString reason,
                                          std::optional<QString> details) {
  Json body{{"target_type", "message"}};
  // An empty target id leaves "target_id" out. Otherwise it goes through integerOrText.
  if (!targetMessageId.isEmpty()) body["target_id"] = integerOrText(targetMessageId);
  body["reason"] = text(reason);
  // Details are sent trimmed, and only when something remains. The reason is always sent as given,
  // untrimmed.
  if (details && !details->trimmed().isEmpty()) body["details"] = text(details->trimmed());
  co_await call("POST", QStringLiteral("/reports"), body);
}

}  // namespace qorvel
