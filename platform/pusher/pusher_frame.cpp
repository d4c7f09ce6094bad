#include "platform/pusher/pusher_frame.h"
#include "platform/json/bounded_json.h"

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

namespace {

// Reads the frame's own three texts without building its document; a frame whose data
// is not text (some servers send the value itself) is read again as a whole document.
class FrameReader : public nlohmann::json_sax<Json> {
 public:
  std::string event;
  std::string channel;
  std::string data;
  bool hasEvent = false;
  bool hasChannel = false;
  bool hasData = false;
  bool dataNotText = false;
  bool rootIsObject = false;

  bool null() override { return value(Kind::other); }
  bool boolean(bool) override { return value(Kind::other); }
  bool number_integer(number_integer_t) override { return value(Kind::other); }
  bool number_unsigned(number_unsigned_t) override { return value(Kind::other); }
  bool number_float(number_float_t, const string_t&) override { return value(Kind::other); }
  bool binary(binary_t&) override { return value(Kind::other); }
  bool string(string_t& text) override {
    if (depth_ == 1) {
      if (key_ == Key::event) {
        event = std::move(text);
        hasEvent = true;
      } else if (key_ == Key::channel) {
        channel = std::move(text);
        hasChannel = true;
      } else if (key_ == Key::data) {
        data = std::move(text);
        hasData = true;
        dataNotText = false;
      }
    }
    return true;
  }
  bool start_object(std::size_t) override {
    if (depth_ == 0) rootIsObject = true;
    value(Kind::container);
    ++depth_;
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    value(Kind::container);
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool key(string_t& name) override {
    if (depth_ == 1) {
      key_ = name == "event"     ? Key::event
             : name == "channel" ? Key::channel
             : name == "data"    ? Key::data
                                 : Key::other;
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  enum class Kind { other, container };
  enum class Key { other, event, channel, data };

  // A value that is not text under one of the three keys.
  bool value(Kind) {
    if (depth_ == 1) {
      if (key_ == Key::event) hasEvent = false;
      if (key_ == Key::channel) hasChannel = false;
      if (key_ == Key::data) {
        hasData = true;
        dataNotText = true;
      }
    }
    return true;
  }

  int depth_ = 0;
  Key key_ = Key::other;
};

std::optional<Frame> parseWholeFrame(const QByteArray& utf8) {
  Json root = boundedjson::parse<Json>(std::string_view(utf8.constData(), utf8.size()));
  if (root.is_discarded() || !root.is_object()) return std::nullopt;
  const auto event = root.find("event");
  if (event == root.end() || !event->is_string()) return std::nullopt;
  Frame frame;
  frame.event = QString::fromStdString(event->get_ref<const std::string&>());
  if (const auto channel = root.find("channel"); channel != root.end() && channel->is_string()) {
    frame.channel = QString::fromStdString(channel->get_ref<const std::string&>());
  }
  if (const auto data = root.find("data"); data != root.end()) {
    frame.data = decodeData(std::move(*data));
  }
  return frame;
}

}  // namespace

std::optional<Frame> parseFrame(const QString& text) {
  // Each frame is read twice, as the protocol needs: the frame, then the text of its data.
  const QByteArray utf8 = text.toUtf8();
  FrameReader reader;
  if (!Json::sax_parse(utf8.cbegin(), utf8.cend(), &reader) || !reader.rootIsObject) {
    return std::nullopt;
  }
  if (reader.dataNotText) return parseWholeFrame(utf8);
  if (!reader.hasEvent) return std::nullopt;
  Frame frame;
  frame.event = QString::fromStdString(reader.event);
  if (reader.hasChannel) frame.channel = QString::fromStdString(reader.channel);
  if (reader.hasData) frame.data = decodeData(Json(std::move(reader.data)));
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
