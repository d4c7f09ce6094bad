#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace qorvel::pusher {

// One failure of the realtime connection or of a channel subscription.
struct PusherError {
  enum class Kind {
    transport,      // the socket could not be opened or was lost
    protocol,       // the server sent "pusher:error"
    refused,        // closed with a code that forbids reconnecting (4000-4099)
    timeout,        // no handshake or no pong in time
    authorization,  // the authorisation endpoint gave no signature
    subscription,   // the server sent "pusher:subscription_error"
  };

  Kind kind = Kind::transport;
  QString message;
  std::optional<int> code;    // Pusher error code or WebSocket close code
  std::optional<int> status;  // HTTP status of a failed authorisation or subscription
  QString channel;            // set for authorisation and subscription failures
};

// The same failure as an exception, for owners that pass failures on as std::exception_ptr.
class PusherException : public std::exception {
 public:
  explicit PusherException(PusherError error)
      : error_(std::move(error)), utf8_(error_.message.toStdString()) {}
  const PusherError& error() const noexcept { return error_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  PusherError error_;
  std::string utf8_;
};

}  // namespace qorvel::pusher
