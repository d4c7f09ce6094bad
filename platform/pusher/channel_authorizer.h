#pragma once

#include "platform/pusher/pusher_error.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qorvel::network {
class HttpClient;
}

namespace qorvel::pusher {

// Where private-channel signatures come from and how to ask for them.
struct AuthOptions {
  QUrl endpoint;
  QString bearerToken;  // sent as "Authorization: Bearer <token>" when not empty
  std::chrono::milliseconds timeout{10000};
};

// The signature the authorisation endpoint returned for one subscription.
struct ChannelAuth {
  QString auth;
  std::optional<QString> channelData;  // presence channels only
};

// Asks the authorisation endpoint to sign one subscription: a form POST of
// "socket_id" and "channel_name", answered with {"auth": "..."}.
class ChannelAuthorizer : public QObject {
  Q_OBJECT

 public:
  using Done = std::function<void(std::optional<ChannelAuth>, std::optional<PusherError>)>;

  explicit ChannelAuthorizer(AuthOptions options, QObject* parent = nullptr);
  ~ChannelAuthorizer() override;

  // `done` runs once on this object's thread, never after this object is gone.
  void authorize(const QString& socketId, const QString& channelName, Done done);

 private:
  AuthOptions options_;
  std::unique_ptr<network::HttpClient> http_;  // made at the first request
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qorvel::pusher
