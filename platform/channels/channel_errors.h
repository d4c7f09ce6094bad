#pragma once

#include "platform/channels/method_call.h"
#include "platform/channels/value.h"

#include <QString>

#include <stdexcept>

namespace qorvel::channels {

// Base of every failure a channel call can raise at its caller.
class ChannelFailure : public std::runtime_error {
 public:
  ChannelFailure(QString channel, QString method, const QString& what)
      : std::runtime_error(what.toStdString()),
        channel(std::move(channel)),
        method(std::move(method)) {}

  QString channel;
  QString method;
};

// The handler answered with an error.
class ChannelError : public ChannelFailure {
 public:
  ChannelError(QString channel, QString method, QString code, QString message, Value details = {});

  QString code;
  QString message;
  Value details;
};

// The handler exists but does not serve this method.
class NotImplementedError : public ChannelFailure {
 public:
  NotImplementedError(QString channel, QString method);
};

// Nobody on the other side handles this channel ("missing host").
class MissingHostError : public ChannelFailure {
 public:
  MissingHostError(QString channel, QString method);
};

// Returns the reply's value, or throws the failure it stands for.
Value valueOrThrow(const QString& channel, const QString& method, MethodReply reply);

}  // namespace qorvel::channels
