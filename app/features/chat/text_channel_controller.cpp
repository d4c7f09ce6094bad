#include "features/chat/text_channel_controller.h"
#include "base/logging/log_categories.h"

#include "base/async/detached.h"
#include "base/errors/errors.h"
#include "core/api/api_providers.h"
#include "core/api/client_id.h"
#include "core/auth/auth_controller.h"
#include "features/channels/channels_provider.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QSet>

namespace qorvel {

const state::NotifierProvider<TextChannelController> textChannelProvider;

namespace {

QString clientIdOf(const ChatMessage& m) {
  return m.clientId.value_or(QString());
}
bool unconfirmed(const ChatMessage& m) {
  return m.pending || m.failed;
}

QString textValue(const Json& map, const char* key) {
  const auto it = map.find(key);
  if (it == map.end()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  if (it->is_number_integer()) return QString::number(it->get<qint64>());
  return {};
}

}  // namespace

TextChannelController::TextChannelController() {
  services_.api = [this] { return ref().read(apiClientProvider); };
  services_.token = [this] { return ref().read(apiSessionProvider)->token; };
  services_.user = [this] { return ref().read(authProvider).user; };
  services_.readMarkerMoved = [this] { ref().invalidate(channelsProvider); };
}

TextChannelController::TextChannelController(Services services) : services_(std::move(services)) {}

TextChannelController::~TextChannelController() {
  // Its callbacks point at this controller: none may run after it is gone.
  if (realtime_) detached(realtime_->disconnect(), "text channel teardown");
}

TextChannelState TextChannelController::build() {
  if (!realtime_) {
    realtime_ = services_.realtime ? std::make_shared<ChatRealtimeClient>(*services_.realtime)
                                   : std::make_shared<ChatRealtimeClient>();
  }
  std::shared_ptr<ChatRealtimeClient> realtime = realtime_;
  ref().onDispose([realtime] { detached(realtime->disconnect(), "text channel dispose"); });
  return {};
}

bool TextChannelController::isCurrent(quint64 generation, const std::weak_ptr<void>& alive) const {
  return !alive.expired() && generation == generation_;
}

void TextChannelController::setError(std::exception_ptr error) {
  setState(state().copyWith({.error = failureText(error)}));
}

// ---- merging ----------------------------------------------------------------

MessageList TextChannelController::_mergeMessage(const MessageList& list,
                                                 const ChatMessage& message) {
  std::optional<MessageList::Key> found = list.firstWithId(message.id);
  if (const auto byClient = list.firstWithClientId(clientIdOf(message));
      byClient && (!found || *byClient < *found)) {
    found = byClient;
  }
  if (!found) return list.appended(message);
  ChatMessage merged = message;
  merged.pending = false;
  merged.failed = false;
  if (clientIdOf(message).isEmpty()) merged.clientId = list.get(*found).clientId;
  return list.replaced(*found, std::move(merged));
}

void TextChannelController::_upsertMessage(const ChatMessage& message) {
  setState(state().copyWith({.messages = _mergeMessage(state().messages, message)}));
}

void TextChannelController::_upsertPinned(const ChatMessage& message) {
  QList<ChatMessage> pins = state().pinnedMessages;
  for (ChatMessage& pin : pins) {
    if (pin.id == message.id) {
      pin = message;
      setState(state().copyWith({.pinnedMessages = pins}));
      return;
    }
  }
  pins.prepend(message);
  setState(state().copyWith({.pinnedMessages = pins}));
}

void TextChannelController::removeEverywhere(const QString& id) {
  QList<ChatMessage> pins = state().pinnedMessages;
  pins.removeIf([&](const ChatMessage& m) { return m.id == id; });
  setState(state().copyWith({.messages = state().messages.removedId(id), .pinnedMessages = pins}));
}

// ---- opening and paging -----------------------------------------------------

QCoro::Task<void> TextChannelController::open(Channel channel) {
  const quint64 generation = ++generation_;
  const auto alive = lifetime();
  TextChannelState fresh;
  fresh.channel = channel;
  fresh.loading = true;
  setState(std::move(fresh));
  auto api = services_.api();
  try {
    const MessagePage page = co_await api->messagePage(channel.id);
    if (!isCurrent(generation, alive)) co_return;
    const QList<ChatMessage> pins = co_await api->pinnedMessages(channel.id);
    if (!isCurrent(generation, alive)) co_return;
    TextChannelState::Changes changes{.messages = MessageList::fromList(page.messages),
                                      .pinnedMessages = pins,
                                      .loading = false,
                                      .nextCursor = page.nextCursor,
                                      .clearNextCursor = !page.nextCursor.has_value(),
                                      .clearError = true};
    setState(state().copyWith(changes));
    co_await _markReadLatest();
    if (!isCurrent(generation, alive)) co_return;
  } catch (...) {
    if (isCurrent(generation, alive)) {
      setState(
          state().copyWith({.loading = false, .error = failureText(std::current_exception())}));
    }
    co_return;
  }
  const std::optional<QString> token = services_.token();
  if (!token || token->isEmpty()) co_return;
  detached(
      realtime_->connect(
          channel.id, [this](std::exception_ptr) { detached(_backfill(), "realtime backfill"); },
          [this](const QString& name, const Json& data) { _handleRealtimeEvent(name, data); },
          *token, [this] { detached(_backfill(), "realtime backfill"); }),
      "realtime connect");
}

QCoro::Task<int> TextChannelController::loadOlder() {
  const TextChannelState& now = state();
  if (!now.channel || !now.nextCursor || now.loadingOlder) co_return 0;
  const quint64 generation = generation_;
  const auto alive = lifetime();
  const QString channelId = now.channel->id;
  const QString cursor = *now.nextCursor;
  setState(state().copyWith({.loadingOlder = true, .clearError = true}));
  try {
    const MessagePage page = co_await services_.api()->messagePage(channelId, cursor);
    if (!isCurrent(generation, alive)) co_return 0;
    const MessageList& current = state().messages;
    QList<ChatMessage> kept;
    for (const ChatMessage& m : page.messages) {
      if (!current.containsId(m.id)) kept.append(m);
    }
    setState(state().copyWith({.messages = current.prepended(kept),
                               .loadingOlder = false,
                               .nextCursor = page.nextCursor,
                               .clearNextCursor = !page.nextCursor.has_value()}));
    co_return int(kept.size());
  } catch (...) {
    if (isCurrent(generation, alive)) {
      setState(state().copyWith(
          {.loadingOlder = false, .error = failureText(std::current_exception())}));
    }
    co_return 0;
  }
}

// ---- sending ----------------------------------------------------------------

QCoro::Task<bool> TextChannelController::send(QString text) {
  const QString body = text.trimmed();
  const TextChannelState& now = state();
  if (!now.channel || body.isEmpty() || now.sending) co_return false;
  const std::optional<QString> replyToId = now.replyToId;
  const std::optional<MessageReply> replyPreview = now.replyPreview;
  const QString clientId = generateClientId();
  const std::optional<AppUser> user = services_.user();

  ChatMessage local;
  local.id = clientId;
  local.clientId = clientId;
  local.channelId = now.channel->id;
  local.authorName = user ? user->nickname : QStringLiteral("我");
  if (user) local.authorId = user->id;
  local.body = body;
  local.createdAt = QDateTime::currentDateTime();
  local.pending = true;
  local.replyTo = replyPreview;
  setState(state().copyWith({.messages = state().messages.appended(local),
                             .sending = true,
                             .clearError = true,
                             .clearReply = true}));
  co_return co_await _deliver(local, replyToId);
}

QCoro::Task<bool> TextChannelController::retry(QString messageId) {
  const auto key = state().messages.firstWithId(messageId);
  if (!key) co_return false;
  ChatMessage again = state().messages.get(*key);
  again.pending = true;
  again.failed = false;
  setState(state().copyWith(
      {.messages = state().messages.replaced(*key, again), .sending = true, .clearError = true}));
  std::optional<QString> replyToId;
  if (again.replyTo && !again.replyTo->id.isEmpty()) replyToId = again.replyTo->id;
  co_return co_await _deliver(again, replyToId);
}

QCoro::Task<bool> TextChannelController::_deliver(ChatMessage local,
                                                  std::optional<QString> replyToId) {
  if (!state().channel) co_return false;
  const quint64 generation = generation_;
  const auto alive = lifetime();
  const QString clientId = local.clientId.value_or(local.id);
  SendMessageOptions options{.clientId = clientId, .replyToId = std::nullopt};
  if (replyToId && !replyToId->isEmpty()) options.replyToId = replyToId;
  try {
    const ChatMessage returned =
        co_await services_.api()->sendMessage(state().channel->id, local.body, options);
    if (!isCurrent(generation, alive)) co_return true;
    MessageList list = state().messages;
    const QString returnedClientId = clientIdOf(returned);
    std::optional<MessageList::Key> found = list.firstWithId(local.id);
    for (const auto& candidate :
         {list.firstWithClientId(returnedClientId), list.firstWithId(returned.id)}) {
      if (candidate && (!found || *candidate < *found)) found = candidate;
    }
    std::optional<MessageList::Key> kept;
    if (found) {
      list = list.replaced(*found, returned);
      kept = found;
    } else {
      list = list.appended(returned);
      kept = list.firstWithId(returned.id);
      for (MessageList::Key k : list.keysWithId(returned.id)) kept = k;  // the appended one
    }
    if (!returnedClientId.isEmpty()) {
      for (MessageList::Key k : list.keysWithClientId(returnedClientId)) {
        const ChatMessage& m = list.get(k);
        if (k != kept && unconfirmed(m) && m.id != returned.id) list = list.removed(k);
      }
    }
    setState(state().copyWith({.messages = list, .sending = false}));
    co_await _markReadLatest();
    co_return true;
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (!isCurrent(generation, alive)) co_return false;
    MessageList list = state().messages;
    bool confirmed = false;
    for (const auto& keys : {list.keysWithClientId(clientId), list.keysWithId(local.id)}) {
      for (MessageList::Key k : keys) confirmed = confirmed || !unconfirmed(list.get(k));
    }
    if (confirmed) {
      // The socket already delivered the stored copy: the send did reach the server.
      for (MessageList::Key k : list.keysWithId(local.id)) {
        if (unconfirmed(list.get(k))) list = list.removed(k);
      }
      setState(state().copyWith({.messages = list, .sending = false, .clearError = true}));
      co_return true;
    }
    if (const auto k = list.firstWithId(local.id)) {
      ChatMessage failed = local;
      failed.failed = true;
      failed.pending = false;
      list = list.replaced(*k, failed);
    }
    setState(state().copyWith({.messages = list, .sending = false, .error = failureText(error)}));
    co_return false;
  }
}

QCoro::Task<bool> TextChannelController::sendImage(const PreparedImage& imageRef, QString caption) {
  const PreparedImage image = imageRef;
  if (!state().channel || state().sending) co_return false;
  const quint64 generation = generation_;
  const auto alive = lifetime();
  const QString channelId = state().channel->id;
  setState(state().copyWith({.sending = true, .clearError = true, .clearReply = true}));
  try {
    const std::shared_ptr<ApiClient> api = services_.api();
    auto upload = api->sendImageMessage(channelId, image, caption);
    const ChatMessage returned = co_await std::move(upload);
    if (!isCurrent(generation, alive)) co_return true;
    MessageList list = state().messages;
    if (!list.containsId(returned.id)) list = list.appended(returned);
    setState(state().copyWith({.messages = list, .sending = false}));
    co_await _markReadLatest();
    co_return true;
  } catch (...) {
    if (isCurrent(generation, alive)) {
      setState(
          state().copyWith({.sending = false, .error = failureText(std::current_exception())}));
    }
    co_return false;
  }
}

// ---- message operations -----------------------------------------------------

QCoro::Task<bool> TextChannelController::messageOperation(
    QCoro::Task<ChatMessage> request, std::function<void(const ChatMessage&)> apply) {
  const quint64 generation = generation_;
  const auto alive = lifetime();
  try {
    const ChatMessage returned = co_await std::move(request);
    if (!isCurrent(generation, alive)) co_return true;
    apply(returned);
    setState(state().copyWith({.clearError = true}));
    co_return true;
  } catch (...) {
    if (isCurrent(generation, alive)) setError(std::current_exception());
    co_return false;
  }
}

QCoro::Task<bool> TextChannelController::edit(QString messageId, QString body) {
  const QString trimmed = body.trimmed();
  if (trimmed.isEmpty()) co_return false;
  co_return co_await messageOperation(services_.api()->editMessage(messageId, trimmed),
                                      [this](const ChatMessage& m) { _upsertMessage(m); });
}

QCoro::Task<bool> TextChannelController::deleteMessage(QString messageId) {
  const quint64 generation = generation_;
  const auto alive = lifetime();
  try {
    co_await services_.api()->deleteMessage(messageId);
    if (!isCurrent(generation, alive)) co_return true;
    removeEverywhere(messageId);
    setState(state().copyWith({.clearError = true}));
    co_return true;
  } catch (...) {
    if (isCurrent(generation, alive)) setError(std::current_exception());
    co_return false;
  }
}

QCoro::Task<bool> TextChannelController::pin(QString messageId) {
  co_return co_await messageOperation(services_.api()->pinMessage(messageId),
                                      [this](const ChatMessage& m) {
                                        _upsertMessage(m);
                                        _upsertPinned(m);
                                      });
}

QCoro::Task<bool> TextChannelController::unpin(QString messageId) {
  co_return co_await messageOperation(
      services_.api()->unpinMessage(messageId), [this, messageId](const ChatMessage& m) {
        _upsertMessage(m);
        QList<ChatMessage> pins = state().pinnedMessages;
        pins.removeIf([&](const ChatMessage& p) { return p.id == messageId; });
        setState(state().copyWith({.pinnedMessages = pins}));
      });
}

QCoro::Task<bool> TextChannelController::react(QString messageId, QString emoji) {
  co_return co_await messageOperation(services_.api()->reactMessage(messageId, emoji),
                                      [this](const ChatMessage& m) { _upsertMessage(m); });
}

QCoro::Task<bool> TextChannelController::unreact(QString messageId, QString emoji) {
  co_return co_await messageOperation(services_.api()->unreactMessage(messageId, emoji),
                                      [this](const ChatMessage& m) { _upsertMessage(m); });
}

void TextChannelController::setReply(const ChatMessage& message) {
  MessageReply preview;
  preview.id = message.id;
  preview.authorName = message.authorName;
  preview.body = message.body.isEmpty() ? QStringLiteral("图片消息") : message.body;
  setState(state().copyWith({.replyToId = message.id, .replyPreview = preview}));
}

void TextChannelController::clearReply() {
  setState(state().copyWith({.clearReply = true}));
}

QCoro::Task<QList<ChatMessage>> TextChannelController::search(QString query) {
  const QString trimmed = query.trimmed();
  if (!state().channel || trimmed.isEmpty()) co_return QList<ChatMessage>{};
  const quint64 generation = generation_;
  const auto alive = lifetime();
  try {
    co_return co_await services_.api()->searchMessages(state().channel->id, trimmed);
  } catch (...) {
    if (isCurrent(generation, alive)) setError(std::current_exception());
    throw;
  }
}

// ---- read marker, realtime and refetch --------------------------------------

QCoro::Task<void> TextChannelController::_markReadLatest() {
  if (!state().channel) co_return;
  const auto alive = lifetime();
  std::optional<QString> lastId;
  if (!state().messages.isEmpty()) lastId = state().messages.at(state().messages.size() - 1).id;
  try {
    co_await services_.api()->markChannelRead(state().channel->id, lastId);
    if (alive.expired()) co_return;
    if (services_.readMarkerMoved) services_.readMarkerMoved();
  } catch (...) {
    // The marker is best effort.
  }
}

void TextChannelController::_handleRealtimeEvent(const QString& eventName, const Json& payload) {
  if (!payload.is_object()) return;
  const QString name = eventName.toLower();
  // Only the server speaks here; other clients' events are not trusted.
  if (name.startsWith(QLatin1String("client-"))) return;
  const Json* data = &payload;
  if (const auto m = payload.find("message"); m != payload.end()) {
    data = &*m;
  } else if (const auto d = payload.find("data"); d != payload.end()) {
    data = &*d;
  }

  if (name.contains(QLatin1String("deleted"))) {
    const Json& source = data->is_object() ? *data : payload;
    QString id = textValue(source, "id");
    if (id.isEmpty()) id = textValue(source, "message_id");
    if (!id.isEmpty()) removeEverywhere(id);
    return;
  }
  if (!data->is_object() || !state().channel) return;
  ChatMessage message;
  try {
    message = ChatMessage::fromJson(*data);
  } catch (const std::exception& e) {
    qCWarning(lcChat) << "realtime event" << eventName << "skipped:" << e.what();
    return;
  }
  if (message.id.isEmpty() || message.channelId != state().channel->id) return;
  _upsertMessage(message);
  if (name.contains(QLatin1String("reaction")) || name.contains(QLatin1String("updated"))) {
    if (message.pinnedAt) {
      _upsertPinned(message);
    } else {
      QList<ChatMessage> pins = state().pinnedMessages;
      if (pins.removeIf([&](const ChatMessage& p) { return p.id == message.id; }) > 0) {
        setState(state().copyWith({.pinnedMessages = pins}));
      }
    }
  }
}

QCoro::Task<void> TextChannelController::_backfill() {
  if (!state().channel || backfilling_) co_return;
  backfilling_ = true;
  const quint64 generation = generation_;
  const auto alive = lifetime();
  try {
    const MessagePage page = co_await services_.api()->messagePage(state().channel->id);
    if (isCurrent(generation, alive)) {
      MessageList list = state().messages;
      for (const ChatMessage& m : page.messages) list = _mergeMessage(list, m);
      setState(state().copyWith({.messages = list}));
    }
  } catch (...) {
    // A refetch is best effort; the next reconnection tries again.
  }
  if (!alive.expired()) backfilling_ = false;
}

}  // namespace qorvel
