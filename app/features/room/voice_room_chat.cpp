// The room chat of the joined voice channel: new messages from the controller's own realtime
// subscription, the user's messages through the REST API, each message kept once.
#include "base/async/detached.h"
#include "base/errors/errors.h"
#include "core/api/api_providers.h"
#include "core/realtime/chat_realtime_client.h"
#include "features/room/voice_room_controller.h"
#include "features/room/voice_room_log.h"
#include "platform/pusher/pusher_frame.h"

namespace qorvel {

namespace {

// "message.created" and "message.updated", also under a namespace prefix. Names from other
// clients ("client-…") are never the server's.
bool isMessageEvent(const QString& name) {
  const QString lower = name.toLower();
  if (lower.startsWith(QLatin1String("client-"))) return false;
  return lower.endsWith(QLatin1String("message.created")) ||
         lower.endsWith(QLatin1String("message.updated"));
}

// The message object of an event: its "message", else its "data", else the payload itself.
const Json* eventMessage(const Json& payload) {
  if (!payload.is_object()) return nullptr;
  const Json* message = &payload;
  if (const auto m = payload.find("message"); m != payload.end()) {
    message = &*m;
  } else if (const auto d = payload.find("data"); d != payload.end()) {
    message = &*d;
  }
  return message->is_object() ? message : nullptr;
}

}  // namespace

QCoro::Task<void> VoiceRoomController::_bindVoiceChatRealtime(QString channelId) {
  const std::optional<QString> token = ref().read(apiSessionProvider)->token;
  // Without a token the chat shows the join's first page only.
  if (!token || token->isEmpty()) co_return;
  const std::weak_ptr<void> alive = lifetime();
  const quint64 generation = generation_;
  // Named: GCC 12 destroys a temporary std::function argument of a co_await expression twice.
  ChatRealtimeClient::ErrorCallback ignoreErrors = [](std::exception_ptr) {};
  ChatRealtimeClient::EventCallback onEvent = [this, alive, generation](const QString& name,
                                                                       const pusher::FrameData& data) {
    if (!_current(this, generation, alive) || !isMessageEvent(name)) return;
    try {
      const Json payload = data.json();
      if (const Json* message = eventMessage(payload)) _appendMessage(ChatMessage::fromJson(*message));
    } catch (const std::exception& e) {
      qCDebug(lcVoice) << "room chat event" << name << "skipped:" << e.what();
    }
  };
  const QString bearer = *token;
  co_await voiceChat_->connect(channelId, std::move(ignoreErrors), std::move(onEvent), bearer);
}

void VoiceRoomController::_appendMessage(const ChatMessage& message) {
  if (message.id.isEmpty()) return;
  const QList<ChatMessage>& shown = state().messages;
  for (const ChatMessage& m : shown) {
    if (m.id == message.id) return;
  }
  QList<ChatMessage> next = shown;
  next.append(message);
  _write({.messages = std::move(next)});
}

QCoro::Task<void> VoiceRoomController::sendMessage(QString text) {
  const QString body = text.trimmed();
  if (!state().channel || body.isEmpty() || state().sending) co_return;
  const auto alive = lifetime();
  const quint64 generation = generation_;
  const QString channelId = state().channel->id;
  _write({.sending = true, .clearError = true});
  std::exception_ptr failure;
  ChatMessage sent;
  try {
    auto api = _api();
    const SendMessageOptions options;
    sent = co_await api->sendMessage(channelId, body, options);
  } catch (...) {
    failure = std::current_exception();
  }
  // A join or leave since then started a fresh state: the reply belongs to none of it.
  if (!_current(this, generation, alive)) co_return;
  if (failure) {
    _write({.sending = false, .error = failureText(failure)});
    co_return;
  }
  _appendMessage(sent);
  _write({.sending = false, .clearError = true});
}

}  // namespace qorvel
