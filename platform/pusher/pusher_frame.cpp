#include "platform/pusher/pusher_frame.h"
#include "platform/json/bounded_json.h"
#include "platform/json/json_reader.h"

namespace qorvel::pusher {

Json decodeData(const Json& raw) {
  return decodeData(Json(raw));
}

Json decodeData(Json&& raw) {
  if (!raw.is_string()) return std::move(raw);
  const auto& text = raw.get_ref<const std::string&>();
  Json parsed = boundedjson::parse<Json>(text);
  if (parsed.is_discarded()) return std::move(raw);
  return parsed;
}

Json FrameData::json() const {
  if (!encoded && text.empty()) return Json();
  Json parsed = boundedjson::parse<Json>(text);
  if (parsed.is_discarded()) return encoded ? Json(text) : Json();
  return parsed;
}

std::optional<Frame> parseFrame(const QString& text) {
  using jsonreader::Raw;
  using jsonreader::Type;
  // One pass over the frame: its own three values are taken, the rest validated.
  const QByteArray utf8 = text.toUtf8();
  jsonreader::Reader reader(std::string_view(utf8.constData(), std::size_t(utf8.size())));
  if (reader.peek() != Type::object || !reader.beginObject()) return std::nullopt;
  Raw event;
  Raw channel;
  Raw data;
  std::string_view key;
  while (reader.nextMember(key)) {
    Raw value;
    if (!reader.read(value)) return std::nullopt;
    if (key == "event") {
      event = value;
    } else if (key == "channel") {
      channel = value;
    } else if (key == "data") {
      data = value;
    }
  }
  if (!reader.finish() || event.type != Type::string) return std::nullopt;
  Frame frame;
  frame.event = jsonreader::Reader::toQString(event);
  if (channel.type == Type::string) frame.channel = jsonreader::Reader::toQString(channel);
  if (data.type == Type::string) {
    frame.data.text = jsonreader::Reader::toUtf8(data);
    frame.data.encoded = true;
  } else if (data.type != Type::none) {
    frame.data.text = std::string(data.text);
  }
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
