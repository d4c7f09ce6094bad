#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace qorvel::pusher {

using Json = nlohmann::ordered_json;

// The protocol sends "data" as JSON text holding the real value (double encoding);
// some servers send the value itself. Text that is not JSON stays text.
Json decodeData(const Json& raw);
Json decodeData(Json&& raw);

// A frame's data, kept as JSON text until someone asks for the value: a hot event's
// reader takes the text straight into its record.
struct FrameData {
  // The value's JSON text: the sent text when the data came double-encoded, else the
  // value as it stood in the frame; empty when the frame had no data.
  std::string text;
  bool encoded = false;  // sent as text; text that is not JSON is then the value itself

  // The value, as decodeData gives it.
  Json json() const;
};

// One message of the Pusher Channels protocol (version 7) as it travels on the socket.
struct Frame {
  QString event;
  QString channel;  // empty for connection-level events
  FrameData data;
};

// A frame from socket text; none when the text is not a JSON object with an "event" text,
// or is past the bounded parser's limits.
std::optional<Frame> parseFrame(const QString& text);
// The same into `frame`, whose storage is reused (a reader of many frames keeps one);
// false, with `frame` left unspecified, where the other gives none.
bool parseFrame(const QString& text, Frame& frame);

// Socket text for a frame sent by the client; "channel" only when not empty.
QString encodeFrame(const QString& event, const Json& data, const QString& channel = {});

// Event names that only another client can send.
inline bool isClientEvent(const QString& event) {
  return event.startsWith(QLatin1String("client-"));
}

}  // namespace qorvel::pusher
