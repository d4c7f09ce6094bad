// The realtime path of an open text channel: each line of the input is one socket text,
// read as a protocol frame and handed to the text channel controller as the socket's event
// callback does. The frame reader must agree with reading the whole document, and after
// every event the loaded list's indexes must find exactly the rows a scan finds.
#include "fuzz_support.h"

#include "core/auth/auth_controller.h"
#include "core/models/chat_message_reader.h"
#include "core/models/json_read.h"
#include "features/chat/message_store.h"
#include "features/chat/text_channel_controller.h"
#include "platform/json/bounded_json.h"
#include "platform/pusher/pusher_frame.h"

#include <cstdlib>
#include <vector>

using namespace qorvel;

namespace {

// Signed out and offline: nothing reaches a server.
class Offline : public AuthController {
 public:
  AuthState build() override { return {}; }
};

// Aborts, so the fuzzer reports a crash, whenever pusher::parseFrame disagrees with a bounded
// parse of the same text. A frame must exist exactly when the root is an object with a string
// "event". Its event must match that string. Its channel must be the "channel" string, or an empty
// QString when the key is missing or not a string.
void checkFrame(const QString& text, const std::optional<pusher::Frame>& frame) {
  const QByteArray utf8 = text.toUtf8();
  Json root = boundedjson::parse<Json>(std::string_view(utf8.constData(), utf8.size()));
  if (root.is_discarded()) return;  // past the bounds: the two readers may differ
  const bool framed = root.is_object() && root.contains("event") && root["event"].is_string();
  if (framed != frame.has_value()) std::abort();
  if (!frame) return;
  if (frame->event != QString::fromStdString(root["event"].get<std::string>())) std::abort();
  const QString channel = root.contains("channel") && root["channel"].is_string()
                              ? QString::fromStdString(root["channel"].get<std::string>())
                              : QString();
  if (frame->channel != channel) std::abort();
  // A text without a "data" key must yield a null Json in the frame; present data is compared
  // after pusher::decodeData.
  const Json data = root.contains("data") ? pusher::decodeData(root["data"]) : Json();
  if (frame->data.json() != data) std::abort();
}

// The message reader of the realtime path agrees with the document reader.
void checkMessageReader(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  const std::string_view view(utf8.constData(), std::size_t(utf8.size()));
  const Json doc = boundedjson::parse<Json>(view);
  ChatMessage read;
  bool ok = false;
  bool threw = false;
  // A JsonFormatError from the streaming reader is recorded rather than propagated, so that its
  // outcome can be compared with the document reader's.
  try {
    ok = readChatMessage(view, read);
  } catch (const json::JsonFormatError&) {
    threw = true;
  }
  // When the bounded parse rejects the text, the streaming reader may throw or return false but
  // must not report success.
  if (doc.is_discarded()) {
    if (ok) std::abort();
    return;
  }
  // Valid JSON that is not an object, such as "[1]" or "3", must be refused quietly: no success
  // and no throw.
  if (!doc.is_object()) {
    if (ok || threw) std::abort();
    return;
  }
  ChatMessage expected;
  bool expectedThrew = false;
  try {
    expected = ChatMessage::fromJson(doc);
  } catch (const json::JsonFormatError&) {
    expectedThrew = true;
  }
  // Both readers must fail on the same objects. When both accept, only id, channelId, body,
  // clientId, authorName and authorId are compared.
  if (threw != expectedThrew) std::abort();
  if (threw) return;
  if (!ok || read.id != expected.id || read.channelId != expected.channelId ||
      read.body != expected.body || read.clientId != expected.clientId ||
      read.authorName != expected.authorName || read.authorId != expected.authorId)
    std::abort();
}

// For every row, a brute-force scan collects all rows sharing its id and, when the client id is
// non-empty, all rows sharing its client id, in ascending order. The store's index lookups must
// return the same lists and first rows. byId always holds the row itself, so front() has an
// element. The check is quadratic in the store size.
void checkIndexes(const MessageStore& store) {
  const int n = store.size();
  for (int row = 0; row < n; ++row) {
    const StoredMessage& m = store.at(row);
    std::vector<int> byId;
    std::vector<int> byClientId;
    const QString clientId = m.clientId().value_or(QString());
    for (int other = 0; other < n; ++other) {
      if (store.at(other).id() == m.id()) byId.push_back(other);
      if (!clientId.isEmpty() && store.at(other).clientId().value_or(QString()) == clientId)
        byClientId.push_back(other);
    }
    if (store.rowsWithId(m.id()) != byId) std::abort();
    if (store.firstWithId(m.id()) != byId.front()) std::abort();
    if (!store.containsId(m.id())) std::abort();
    if (!clientId.isEmpty()) {
      if (store.rowsWithClientId(clientId) != byClientId) std::abort();
      if (store.firstWithClientId(clientId) != byClientId.front()) std::abort();
    }
  }
}

// Builds a message.sent frame on channel 7 whose author id is 40 + id and whose client id is "c" +
// id; for example, id 2 gives author 42 and client id "c2". The message object is dumped to text
// and wrapped as a Json string, so decodeData has to unpack it.
QString seedFrame(int id) {
  const Json message{{"id", id},
                     {"channel_id", 7},
                     {"author", {{"id", 40 + id}, {"nickname", "用户"}}},
                     {"body", "hello"},
                     {"created_at", "2026-12-15T10:00:00Z"},
                     {"client_id", "c" + std::to_string(id)}};
  return pusher::encodeFrame(QStringLiteral("message.sent"),
                             Json(Json{{"message", message}}.dump()),
                             QStringLiteral("private-channels.7"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::startApplication(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each input gets a fresh container with auth overridden by Offline, so no controller state
  // carries over between inputs.
  state::Container container{{authProvider.overrideWith([] { return std::make_unique<Offline>(); })}};
  TextChannelController& controller = container.notifier(textChannelProvider);
  Channel channel;
  channel.id = QStringLiteral("7");
  TextChannelState open;
  // The open channel has id "7", the same channel the seed frames name.
  open.channel = std::make_shared<const Channel>(channel);
  controller.setState(open);

  std::vector<QString> lines;
  // The three seed frames run first, so the controller has seen messages 1 to 3 before any fuzzed
  // line.
  for (int id = 1; id <= 3; ++id) lines.push_back(seedFrame(id));
  for (const QString& line : fuzz::textOf(data, size).split(QLatin1Char('\n'))) lines.push_back(line);
  for (const QString& text : lines) {
    const std::optional<pusher::Frame> frame = pusher::parseFrame(text);
    checkFrame(text, frame);
    checkMessageReader(text);
    // Texts with no frame, client events and non-object payloads are not applied; they have still
    // gone through both reader checks above.
    if (!frame || pusher::isClientEvent(frame->event) || !frame->data.json().is_object()) continue;
    controller.applyRealtimeEvent(frame->event, frame->data);
    checkIndexes(controller.messageStore());
    // The state's message list and the store must stay the same length after every applied event.
    if (controller.state().messages.size() != controller.messageStore().size()) std::abort();
  }
  return 0;
}
