#include "platform/pusher/pusher_frame.h"
#include "platform/json/bounded_json.h"
#include "platform/json/json_reader.h"
#include "platform/json/text_cache.h"

#include <QScopeGuard>
#include <QStringEncoder>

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

namespace {

// Frames keep arriving for as long as the socket is open: their text is converted into a
// buffer each thread keeps, and the names that repeat on every frame (events, channels)
// are shared, so a frame allocates nothing of its own. A buffer grown by a rare large
// frame is let go.
constexpr std::size_t kKeptBuffer = 64 * 1024;

struct FrameScratch {
  std::string utf8;
  jsonreader::TextCache names;
};

FrameScratch& scratch() {
  static thread_local FrameScratch kept;
  return kept;
}

// `text` as UTF-8 in `out`, as QString::toUtf8 gives it.
void toUtf8(const QString& text, std::string& out) {
  QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
  out.resize(std::size_t(encoder.requiredSpace(text.size())));
  char* end = encoder.appendToBuffer(out.data(), text);
  out.resize(std::size_t(end - out.data()));
  if (encoder.hasError()) {
    // The encoder writes U+FFFD where toUtf8 writes a question mark.
    const QByteArray utf8 = text.toUtf8();
    out.assign(utf8.constData(), std::size_t(utf8.size()));
  }
}

}  // namespace

std::optional<Frame> parseFrame(const QString& text) {
  Frame frame;
  if (!parseFrame(text, frame)) return std::nullopt;
  return frame;
}

bool parseFrame(const QString& text, Frame& frame) {
  using jsonreader::Raw;
  using jsonreader::Type;
  FrameScratch& kept = scratch();
  toUtf8(text, kept.utf8);
  const auto release = qScopeGuard([&] {
    if (kept.utf8.capacity() > kKeptBuffer) std::string().swap(kept.utf8);
  });
  // One pass over the frame: its own three values are taken, the rest validated.
  jsonreader::Reader reader(kept.utf8);
  if (reader.peek() != Type::object || !reader.beginObject()) return false;
  Raw event;
  Raw channel;
  Raw data;
  std::string_view key;
  while (reader.nextMember(key)) {
    Raw value;
    if (!reader.read(value)) return false;
    if (key == "event") {
      event = value;
    } else if (key == "channel") {
      channel = value;
    } else if (key == "data") {
      data = value;
    }
  }
  if (!reader.finish() || event.type != Type::string) return false;
  frame.event = kept.names.text(event);
  frame.channel = channel.type == Type::string ? kept.names.text(channel) : QString();
  frame.data.encoded = data.type == Type::string;
  if (data.type == Type::string) {
    jsonreader::Reader::toUtf8(data, frame.data.text);
  } else if (data.type != Type::none) {
    frame.data.text.assign(data.text);
  } else {
    frame.data.text.clear();
  }
  return true;
}

QString encodeFrame(const QString& event, const Json& data, const QString& channel) {
  Json root = Json::object();
  root["event"] = event.toStdString();
  root["data"] = data;
  if (!channel.isEmpty()) root["channel"] = channel.toStdString();
  return QString::fromStdString(root.dump());
}

}  // namespace qorvel::pusher
