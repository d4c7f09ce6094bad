/*
 * Helpers shared by the pusher client tests. Recorder connects to a PusherClient's signals and
 * keeps what each one reports. fastOptions points a client at a fake server with retry waits of
 * tens of milliseconds. withinRetryWait checks a drawn wait against the doubling rule, and waitFor
 * runs the event loop until a condition holds or the time runs out.
 */
#pragma once

#include "platform/pusher/pusher_client.h"
#include "tests/support/fake_pusher_server.h"

#include <QStringList>

#include <algorithm>
#include <QTest>

#include <memory>
#include <vector>

namespace qorvel::pusher::testing {

using namespace std::chrono_literals;

// Records what a PusherClient reports.
struct Recorder {
  std::vector<PusherError> connectionErrors;
  std::vector<PusherError> subscriptionErrors;
  QStringList events;  // "channel/event"
  std::vector<Json> data;
  int established = 0;
  int reconnects = 0;

  // The lambdas capture this with no context object, so the Recorder has to outlive any signal the
  // client still emits.
  void attach(PusherClient& client) {
    QObject::connect(&client, &PusherClient::connectionError,
                     [this](const PusherError& e) { connectionErrors.push_back(e); });
    QObject::connect(&client, &PusherClient::subscriptionError,
                     [this](const PusherError& e) { subscriptionErrors.push_back(e); });
    QObject::connect(&client, &PusherClient::channelEvent,
                     [this](const QString& channel, const QString& event, const FrameData& d) {
                       // events and data grow together, so the same index in each belongs to one
                       // channel event.
                       events << channel + QLatin1Char('/') + event;
                       data.push_back(d.json());
                     });
    QObject::connect(&client, &PusherClient::connectionEstablished,
                     [this](const QString&) { ++established; });
    QObject::connect(&client, &PusherClient::reconnected, [this] { ++reconnects; });
  }
};

inline PusherOptions fastOptions(const test::FakePusherServer& server) {
  PusherOptions options;
  options.url = server.appUrl();
  options.reconnectDelay = 10ms;
  options.maxReconnectDelay = 40ms;
  options.authRetryDelay = 10ms;
  options.maxAuthRetryDelay = 40ms;
  options.handshakeTimeout = 5000ms;
  return options;
}

// The jittered wait of retry `attempt` lies in the upper half of base doubled per attempt.
inline bool withinRetryWait(std::chrono::milliseconds wait, int attempt,
                            std::chrono::milliseconds base, std::chrono::milliseconds max) {
  std::chrono::milliseconds full = base;
  // With base 10ms, max 40ms and attempt 3, full goes 10, 20, 40, 40, so the wait must lie between
  // 20ms and 40ms.
  for (int i = 0; i < attempt; ++i) full = std::min(full * 2, max);
  return wait >= full / 2 && wait <= full;
}

inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
  return QTest::qWaitFor(condition, timeoutMs);
}

}  // namespace qorvel::pusher::testing
