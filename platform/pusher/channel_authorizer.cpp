/*
 * Obtains channel signatures by POSTing the socket id and channel name as a form to the configured
 * endpoint, then reads "auth" and an optional "channel_data" from the JSON reply. authorize builds
 * the request on an HTTP client made lazily and starts a coroutine it does not keep.
 * runAuthorization awaits the exchange and reports through done once, unless the authorizer was
 * destroyed first. A shared alive flag, cleared by the destructor, tells the coroutine its owner
 * is gone.
 */
#include "platform/pusher/channel_authorizer.h"
#include "platform/json/bounded_json.h"

#include "platform/network/http_client.h"
#include "platform/network/network_module.h"
#include "platform/pusher/pusher_frame.h"

namespace qorvel::pusher {

namespace {

PusherError authFailure(const QString& channel, QString message, std::optional<int> status) {
  PusherError error;
  error.kind = PusherError::Kind::authorization;
  error.message = std::move(message);
  error.status = status;
  error.channel = channel;
  return error;
}

// alive is held by shared pointer so the flag outlives the authorizer; http is raw and is used
// only before the await.
QCoro::Task<void> runAuthorization(std::shared_ptr<const bool> alive, network::HttpClient* http,
                                   network::HttpRequest request, QString channelName,
                                   ChannelAuthorizer::Done done) {
  const network::HttpResult reply = co_await http->exchange(std::move(request));
  // When the destructor drops the client, the exchange ends as cancelled and this return keeps
  // done from running.
  if (!*alive) co_return;
  if (reply.failure != network::HttpFailure::none || !reply.status) {
    done(std::nullopt,
         authFailure(channelName, QStringLiteral("channel authorisation failed: ") + reply.errorString,
                     reply.status));
    co_return;
  }
  const Json body = boundedjson::parse<Json>(reply.body.toStdString());
  // A body that is not an object, that lacks a string "auth", or whose "auth" is empty counts as
  // no signature.
  const auto auth = body.is_object() ? body.find("auth") : body.end();
  if (!body.is_object() || auth == body.end() || !auth->is_string() ||
      auth->get_ref<const std::string&>().empty()) {
    done(std::nullopt, authFailure(channelName,
                                   QStringLiteral("channel authorisation gave no signature"),
                                   reply.status));
    co_return;
  }
  ChannelAuth result;
  result.auth = QString::fromStdString(auth->get<std::string>());
  // A missing or non-string channel_data leaves the field empty, as it is for non-presence
  // channels.
  if (const auto data = body.find("channel_data"); data != body.end() && data->is_string()) {
    result.channelData = QString::fromStdString(data->get<std::string>());
  }
  done(std::move(result), std::nullopt);
}

}  // namespace

ChannelAuthorizer::ChannelAuthorizer(AuthOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {}

ChannelAuthorizer::~ChannelAuthorizer() {
  // The client's going ends its exchanges as cancelled; `done` never runs for them.
  *alive_ = false;
  // Dropped only after the flag is cleared, so the exchanges it cancels find alive false.
  http_.reset();
}

void ChannelAuthorizer::authorize(const QString& socketId, const QString& channelName, Done done) {
  // If the network module cannot make a client, done runs synchronously, before authorize returns.
  if (!http_) {
    http_ = network::makeHttpClient();
    if (!http_) {
      done(std::nullopt, authFailure(channelName,
                                     QStringLiteral("channel authorisation failed: no network: ") +
                                         network::networkModuleError(),
                                     std::nullopt));
      return;
    }
    // One limit for the whole exchange, as the endpoint answers at once.
    http_->setTimeouts(options_.timeout, options_.timeout);
  }
  network::HttpRequest request;
  request.verb = "POST";
  request.url = options_.endpoint;
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                     {"Accept", "application/json"}};
  // The client follows redirects only within the endpoint's origin, so the token never goes
  // to another host.
  if (!options_.bearerToken.isEmpty())
    request.headers.emplaceBack("Authorization", "Bearer " + options_.bearerToken.toUtf8());
  // Both values are percent-encoded, so an & or = inside a channel name cannot split the form
  // fields.
  request.body = "socket_id=" + QUrl::toPercentEncoding(socketId) +
                 "&channel_name=" + QUrl::toPercentEncoding(channelName);
  runAuthorization(alive_, http_.get(), std::move(request), channelName,
                   std::move(done));
}

}  // namespace qorvel::pusher
