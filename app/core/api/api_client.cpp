/*
 * Wraps an ApiHttp transport that carries the base URL, token getter and ban handler; the client's
 * methods build requests and parse the reply bodies. The two-argument constructor uses the
 * configured API address. dataMap and listFrom normalise replies that may or may not wrap their
 * payload in a "data" field.
 */
#include "core/api/api_client.h"

#include "base/config/app_config.h"

namespace qorvel {

ApiClient::ApiClient(TokenGetter tokenGetter, BanHandler onBanned)
    : ApiClient(std::move(tokenGetter), std::move(onBanned), AppConfig::apiUrl()) {}

ApiClient::ApiClient(TokenGetter tokenGetter, BanHandler onBanned, QString baseUrl)
    : http_(std::make_unique<ApiHttp>(std::move(baseUrl), std::move(tokenGetter),
                                      std::move(onBanned))) {}

ApiClient::~ApiClient() = default;

void ApiClient::setConnectTimeout(std::chrono::milliseconds timeout) {
  http_->setConnectTimeout(timeout);
}

void ApiClient::setIdleTimeout(std::chrono::milliseconds timeout) {
  http_->setIdleTimeout(timeout);
}

Json ApiClient::dataMap(const Json& body) {
  if (!body.is_object()) return Json::object();
  // {"data": {"id": 1}} gives {"id": 1}; {"id": 1}, or an object whose "data" is not an object,
  // gives the body itself.
  if (const auto data = body.find("data"); data != body.end() && data->is_object()) return *data;
  return body;
}

QList<Json> ApiClient::listFrom(const Json& body) {
  const Json* list = &body;
  if (body.is_object()) {
    const auto data = body.find("data");
    // An object without "data" yields no items, and a list value that is not an array also yields
    // an empty list.
    if (data == body.end()) return {};
    list = &*data;
  }
  QList<Json> items;
  if (!list->is_array()) return items;
  for (const Json& item : *list)
    if (item.is_object()) items.push_back(item);
  return items;
}

QCoro::Task<void> ApiClient::call(const char* verb, QString path, std::optional<Json> body) {
  co_await http_->send(verb, std::move(path), std::move(body));
}

QCoro::Task<ChatMessage> ApiClient::messageCall(const char* verb, QString path,
                                                std::optional<Json> body) {
  const ApiReply reply = co_await http_->send(verb, std::move(path), std::move(body));
  co_return ChatMessage::fromJson(dataMap(reply.body));
}

}  // namespace qorvel
