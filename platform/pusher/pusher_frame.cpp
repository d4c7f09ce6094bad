#include "platform/pusher/pusher_frame.h"

namespace qorvel::pusher {

Json decodeData(const Json& raw) {
  if (!raw.is_string()) return raw;
  const auto& text = raw.get_ref<const std::string&>();
  Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return raw;
  return parsed;
}

std::optional<Frame> parseFrame(const QString& text) {
  const Json root = Json::parse(text.toStdString(), nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded() || !root.is_object()) return std::nullopt;
  const auto event = root.find("event");
  if (event == root.end() || !event->is_string()) return std::nullopt;
  Frame frame;
  frame.event = QString::fromStdString(event->get<std::string>());
  if (const auto channel = root.find("channel"); channel != root.end() && channel->is_string()) {
    frame.channel = QString::fromStdString(channel->get<std::string>());
  }
  if (const auto data = root.find("data"); data != root.end()) frame.data = decodeData(*data);
  return frame;
}

QString encodeFrame(const QString& event, const Json& data, const QString& channel) {
  Json root = Json::object();
  root["event"] = event.toStdString();
  root["data"] = data;
  if (!channel.isEmpty()) root["channel"] = channel.toStdString();
  return QString::fromStdString(root.dump());
}

}  // namespace qorvel::pusher
