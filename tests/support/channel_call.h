#pragma once

#include "platform/channels/messenger.h"
#include "platform/channels/method_call.h"

#include <QTest>

#include <memory>
#include <optional>
#include <stdexcept>

namespace qorvel::testing {

// Sends one call from an end and runs the event loop until its reply.
inline channels::MethodReply callAndWait(channels::Messenger* from, const QString& channel,
                                         const QString& method, channels::Value arguments = {}) {
  auto reply = std::make_shared<std::optional<channels::MethodReply>>();
  from->send(channel, channels::MethodCall{method, std::move(arguments)},
             [reply](channels::MethodReply r) { *reply = std::move(r); });
  if (!QTest::qWaitFor([&] { return reply->has_value(); }, 5000))
    throw std::runtime_error("no reply");
  return std::move(**reply);
}

// One line per reply, so tests compare replies as text.
inline QString describe(const channels::MethodReply& reply) {
  using K = channels::MethodReply::Kind;
  switch (reply.kind) {
    case K::Success:
      return QStringLiteral("success ") + reply.value.debugString();
    case K::Error:
      return QStringLiteral("error %1 \"%2\" %3")
          .arg(reply.code, reply.message, reply.details.debugString());
    case K::NotImplemented:
      return QStringLiteral("notImplemented");
    case K::MissingHandler:
      return QStringLiteral("missingHandler");
  }
  return {};
}

}  // namespace qorvel::testing
