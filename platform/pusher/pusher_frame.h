#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace qorvel::pusher {

using Json = nlohmann::ordered_json;

// One message of the Pusher Channels protocol (version 7) as it travels on the socket.
struct Frame {
  QString event;
  QString channel;  // empty for connection-level events
  Json data;        // already decoded: see decodeData
};

// The protocol sends "data" as JSON text holding the real value (double encoding);
// some servers send the value itself. Text that is not JSON stays text.
Json decodeData(const Json& raw);
Json decodeData(Json&& raw);

// A frame from socket text; none when the text is not a JSON object with an "event" text.
std::optional<Frame> parseFrame(const QString& text);

// Socket text for a frame sent by the client; "channel" only when not empty.
QString encodeFrame(const QString& event, const Json& data, const QString& channel = {});

// Event names that only another client can send.
inline bool isClientEvent(const QString& event) {
  return event.startsWith(QLatin1String("client-"));
}

}  // namespace qorvel::pusher
