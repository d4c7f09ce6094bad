#include "platform/pusher/channel_authorizer.h"
#include "platform/json/bounded_json.h"

#include "platform/pusher/pusher_frame.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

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

}  // namespace

ChannelAuthorizer::ChannelAuthorizer(AuthOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), network_(new QNetworkAccessManager(this)) {}

void ChannelAuthorizer::authorize(const QString& socketId, const QString& channelName, Done done) {
  QNetworkRequest request(options_.endpoint);
  request.setHeader(QNetworkRequest::ContentTypeHeader,
                    QByteArrayLiteral("application/x-www-form-urlencoded"));
  request.setRawHeader("Accept", "application/json");
  if (!options_.bearerToken.isEmpty()) {
    request.setRawHeader("Authorization", "Bearer " + options_.bearerToken.toUtf8());
  }
  // The bearer token must never follow a redirect to another host.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::SameOriginRedirectPolicy);
  request.setTransferTimeout(int(options_.timeout.count()));

  const QByteArray body = "socket_id=" + QUrl::toPercentEncoding(socketId) +
                          "&channel_name=" + QUrl::toPercentEncoding(channelName);

  QNetworkReply* reply = network_->post(request, body);
  connect(reply, &QNetworkReply::finished, this, [reply, channelName, done = std::move(done)] {
    reply->deleteLater();
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const std::optional<int> status =
        statusAttr.isValid() ? std::optional<int>(statusAttr.toInt()) : std::nullopt;
    if (reply->error() != QNetworkReply::NoError) {
      done(std::nullopt,
           authFailure(channelName,
                       QStringLiteral("channel authorisation failed: ") + reply->errorString(),
                       status));
      return;
    }
    const Json body = boundedjson::parse<Json>(reply->readAll().toStdString());
    const auto auth = body.is_object() ? body.find("auth") : body.end();
    if (!body.is_object() || auth == body.end() || !auth->is_string() ||
        auth->get_ref<const std::string&>().empty()) {
      done(std::nullopt,
           authFailure(channelName, QStringLiteral("channel authorisation gave no signature"),
                       status));
      return;
    }
    ChannelAuth result;
    result.auth = QString::fromStdString(auth->get<std::string>());
    if (const auto data = body.find("channel_data"); data != body.end() && data->is_string()) {
      result.channelData = QString::fromStdString(data->get<std::string>());
    }
    done(std::move(result), std::nullopt);
  });
}

}  // namespace qorvel::pusher
