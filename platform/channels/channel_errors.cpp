/*
 * Builds the exception types that channel calls throw, each with its what() text composed from the
 * channel and method. valueOrThrow turns a MethodReply into either its value or one of these
 * exceptions, chosen by the reply's kind.
 */
#include "platform/channels/channel_errors.h"

namespace qorvel::channels {

// The four arguments fill %1 to %4 in order: channel "a/b", method "m", code "x" and message "y"
// give "a/b m failed: x y".
ChannelError::ChannelError(QString channel, QString method, QString code, QString message,
                           Value details)
    : ChannelFailure(channel, method,
                     QStringLiteral("%1 %2 failed: %3 %4").arg(channel, method, code, message)),
      code(std::move(code)),
      message(std::move(message)),
      details(std::move(details)) {}

NotImplementedError::NotImplementedError(QString channel, QString method)
    : ChannelFailure(channel, method,
                     QStringLiteral("%1 %2 is not implemented").arg(channel, method)) {}

MissingHostError::MissingHostError(QString channel, QString method)
    : ChannelFailure(channel, method,
                     QStringLiteral("no handler for %1 (%2)").arg(channel, method)) {}

Value valueOrThrow(const QString& channel, const QString& method, MethodReply reply) {
  switch (reply.kind) {
    case MethodReply::Kind::Success:
      return std::move(reply.value);
    case MethodReply::Kind::Error:
      throw ChannelError(channel, method, std::move(reply.code), std::move(reply.message),
                         std::move(reply.details));
    case MethodReply::Kind::NotImplemented:
      throw NotImplementedError(channel, method);
    case MethodReply::Kind::MissingHandler:
      // MissingHandler falls through to the throw after the switch, as does any kind value the
      // switch does not list.
      break;
  }
  throw MissingHostError(channel, method);
}

}  // namespace qorvel::channels
