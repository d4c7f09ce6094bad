/*
 * Drives one open text channel: it loads pages and pins from the API, keeps the loaded messages in
 * a MessageStore that it changes in place, and publishes each change as a new TextChannelState
 * whose message handle is brought up to the store's version. A send first adds a pending row under
 * a generated client id, which the server's answer or a realtime event later replaces. Each async
 * task takes a guard first, and open bumps the generation, so results of tasks begun for an
 * earlier channel are dropped. Realtime events and backfills reach the same store through
 * _mergeMessage.
 */
#include "features/chat/text_channel_controller.h"

#include "base/logging/log_categories.h"

#include "base/async/detached.h"
#include "base/errors/errors.h"
#include "core/api/api_providers.h"
#include "core/api/client_id.h"
#include "core/auth/auth_controller.h"
#include "core/realtime/chat_realtime_client.h"
#include "core/models/chat_message_reader.h"
#include "core/realtime/realtime_endpoints_provider.h"
#include "features/channels/channels_provider.h"
#include "platform/pusher/pusher_frame.h"

#include <QDateTime>

#include <algorithm>
#include <string_view>

namespace qorvel {

const state::NotifierProvider<TextChannelController> textChannelProvider;

namespace {

// Returns a static empty string when the message has no client id, so callers always get a const
// reference. An empty client id matches no row in the store's lookups.
const QString& clientIdOf(const ChatMessage& m) {
  static const QString none;
  return m.clientId ? *m.clientId : none;
}

// Reads a key as text whether the server sent a string or an integer, so 42 becomes "42". A
// missing key or any other type gives an empty string, which callers treat as absent.
QString textValue(const Json& map, const char* key) {
  const auto it = map.find(key);
  if (it == map.end()) return {};
  if (it->is_string()) return QString::fromStdString(it->get_ref<const std::string&>());
  if (it->is_number_integer()) return QString::number(it->get<qint64>());
  return {};
}

// What an event's name says, read in one pass: the names are ASCII and matched in any
// case; a name that is not ASCII, or is very long, is left to Qt's case folding.
struct EventKind {
  bool fromClient = false;  // "client-" at the start: another client sent it
  bool deletes = false;
  bool changesPins = false;  // an edit or a reaction may pin or unpin the message
};

EventKind kindOf(const QString& name) {
  const auto folded = [&](QLatin1StringView word) { return name.contains(word, Qt::CaseInsensitive); };
  // Names of up to 96 code units are lowered into this stack buffer. A longer name sets ascii
  // false before the loop and takes the Qt path.
  constexpr qsizetype kLongest = 96;
  char lower[kLongest];
  const qsizetype n = name.size();
  bool ascii = n <= kLongest;
  const char16_t* text = reinterpret_cast<const char16_t*>(name.constData());
  for (qsizetype i = 0; ascii && i < n; ++i) {
    char16_t c = text[i];
    if (c >= 0x80) ascii = false;
    // Only A to Z are shifted, so "Client-Message.Updated" becomes "client-message.updated" and
    // yields both fromClient and changesPins.
    if (c >= u'A' && c <= u'Z') c = char16_t(c + (u'a' - u'A'));
    lower[i] = char(c);
  }
  EventKind kind;
  // The first code unit at or above 0x80 ends the loop. The partial buffer is then ignored, and
  // the same three tests run with case-insensitive Qt matching.
  if (!ascii) {
    kind.fromClient = name.startsWith(QLatin1String("client-"), Qt::CaseInsensitive);
    kind.deletes = folded(QLatin1String("deleted"));
    kind.changesPins = folded(QLatin1String("reaction")) || folded(QLatin1String("updated"));
    return kind;
  }
  const std::string_view low(lower, std::size_t(n));
  kind.fromClient = low.starts_with("client-");
  kind.deletes = low.find("deleted") != std::string_view::npos;
  kind.changesPins = low.find("reaction") != std::string_view::npos ||
                     low.find("updated") != std::string_view::npos;
  return kind;
}

// Returns whether any pin had the id, so callers can skip publishing an unchanged pin list.
bool removePin(QList<ChatMessage>& pins, const QString& id) {
  return pins.removeIf([&](const ChatMessage& p) { return p.id == id; }) > 0;
}

}  // namespace

TextChannelController::TextChannelController() : store_(std::make_shared<MessageStore>()) {}

TextChannelController::~TextChannelController() {
  // Its callbacks point at this controller: none may run after it is gone.
  if (realtime_) detached(realtime_->disconnect(), "text channel teardown");
}

// The realtime client is made once per controller and survives rebuilds. Each build registers a
// dispose hook holding its own shared_ptr copy, so the client stays alive until its disconnect is
// started.
TextChannelState TextChannelController::build() {
  if (!realtime_) {
    realtime_ = std::make_shared<ChatRealtimeClient>(ref().read(realtimeEndpointsProvider));
  }
  std::shared_ptr<ChatRealtimeClient> realtime = realtime_;
  ref().onDispose([realtime] { detached(realtime->disconnect(), "text channel dispose"); });
  TextChannelState initial;
  initial.messages = store_->view();
  return initial;
}

// Records the lifetime token, the generation now current and a pointer to the live counter. The
// guard can then later compare the stored generation with the live one.
TextChannelController::Guard TextChannelController::_guard() const {
  Guard guard;
  guard.alive_ = lifetime();
  guard.generation_ = generation_;
  guard.live_ = &generation_;
  return guard;
}

// Publishes other state changes together with a fresh handle on the store, for changes that touch
// more than the messages.
void TextChannelController::_publish(TextChannelState::Changes changes) {
  changes.messages = MessageStore::viewOf(store_);
  setState(state().copyWith(changes));
}

// Used when only the messages changed: the current state's handle is refreshed to the store's
// version, and the rest of the state is kept.
void TextChannelController::_publishMessages() {
  TextChannelState next = state();
  MessageStore::refresh(next.messages, store_);
  setState(std::move(next));
}

void TextChannelController::_setError(std::exception_ptr error) {
  setState(state().copyWith({.error = failureText(error)}));
}

// ---- merging ----------------------------------------------------------------

int TextChannelController::_mergeMessage(ChatMessage&& message, const Merge& rule) {
  MessageStore& list = *store_;
  // Every message of the channel shares the channel's id text.
  if (state().channel && message.channelId == state().channel->id) {
    message.channelId = state().channel->id;
  }
  // A pending row has its client id as its id, so either the server id or the client id can find
  // it. A non-empty alsoId adds one more id, and the earliest matching row wins.
  std::optional<int> found = list.firstWithIdOrClientId(message.id, clientIdOf(message));
  if (!rule.alsoId.isEmpty()) {
    if (const auto also = list.firstWithId(rule.alsoId); also && (!found || *also < *found)) found = also;
  }
  // A message not yet loaded goes at the end, and its row (size minus one) is returned.
  if (!found) {
    list.append(std::move(message));
    return list.size() - 1;
  }
  // When the rule forbids replacing, the loaded copy stays and its row is returned unchanged.
  if (!rule.replace) return *found;
  // Confirming clears both flags. When the incoming copy has no client id, the stored one is kept,
  // so later lookups by client id still find the row.
  if (rule.confirm) {
    message.pending = false;
    message.failed = false;
    if (clientIdOf(message).isEmpty()) message.clientId = list.at(*found).clientId();
  }
  list.replace(*found, std::move(message));
  return *found;
}

void TextChannelController::_upsertMessage(const ChatMessage& message) {
  _mergeMessage(ChatMessage(message), {});
  _publishMessages();
}

// A pin already listed is updated where it is; a new pin goes to the front of the list.
void TextChannelController::_upsertPinned(const ChatMessage& message) {
  QList<ChatMessage> pins = state().pinnedMessages;
  const auto it = std::find_if(pins.begin(), pins.end(),
                               [&](const ChatMessage& pin) { return pin.id == message.id; });
  if (it != pins.end()) {
    *it = message;
  } else {
    pins.prepend(message);
  }
  setState(state().copyWith({.pinnedMessages = pins}));
}

// Drops the id from both the pin list and the store, and publishes both in one state change.
void TextChannelController::_removeEverywhere(const QString& id) {
  QList<ChatMessage> pins = state().pinnedMessages;
  removePin(pins, id);
  store_->removeId(id);
  _publish({.pinnedMessages = pins});
}

// ---- opening and paging -----------------------------------------------------

QCoro::Task<void> TextChannelController::open(Channel channel) {
  // Bumping the generation first makes each guard taken before this call stale, so tasks still
  // running for the previous channel drop their results.
  ++generation_;
  const Guard guard = _guard();
  store_->clear();
  // A fresh state, not a copy: the previous channel's pins, cursor, error and reply do not carry
  // over while the first page loads.
  TextChannelState fresh;
  fresh.channel = std::make_shared<const Channel>(channel);
  fresh.messages = store_->view();
  fresh.loading = true;
  setState(std::move(fresh));
  auto api = ref().read(apiClientProvider);
  try {
    // The page and the pins are fetched one after the other, with a guard check after each await,
    // since another channel may have been opened meanwhile.
    const MessagePage page = co_await api->messagePage(channel.id);
    if (!guard.current()) co_return;
    const QList<ChatMessage> pins = co_await api->pinnedMessages(channel.id);
    if (!guard.current()) co_return;
    // Both requests succeeded, so the list is replaced at once. clearNextCursor is set when the
    // page had no cursor, which makes loadOlder return 0.
    store_->assign(page.messages);
    _publish({.pinnedMessages = pins,
              .loading = false,
              .nextCursor = page.nextCursor,
              .clearNextCursor = !page.nextCursor.has_value(),
              .clearError = true});
    co_await _markReadLatest();
    if (!guard.current()) co_return;
  } catch (...) {
    // A failure is shown only while this channel is still the open one.
    if (guard.current()) {
      setState(
          state().copyWith({.loading = false, .error = failureText(std::current_exception())}));
    }
    co_return;
  }
  // Without a session token no realtime connection is made, and the channel then runs on API pages
  // alone.
  const std::optional<QString> token = ref().read(apiSessionProvider)->token;
  if (!token || token->isEmpty()) co_return;
  // Both the callback given an exception and the last callback start a backfill of the newest
  // page. Named events go to _handleRealtimeEvent.
  detached(
      realtime_->connect(
          channel.id, [this](std::exception_ptr) { detached(_backfill(), "realtime backfill"); },
          [this](const QString& name, const pusher::FrameData& data) {
            _handleRealtimeEvent(name, data);
          },
          *token, [this] { detached(_backfill(), "realtime backfill"); }),
      "realtime connect");
}

// Returns how many older messages were added. The result is 0 with no channel, no cursor, a load
// already running, a stale guard or a failure.
QCoro::Task<int> TextChannelController::loadOlder() {
  const TextChannelState& now = state();
  if (!now.channel || !now.nextCursor || now.loadingOlder) co_return 0;
  const Guard guard = _guard();
  const QString channelId = now.channel->id;
  const QString cursor = *now.nextCursor;
  setState(state().copyWith({.loadingOlder = true, .clearError = true}));
  try {
    const MessagePage page = co_await ref().read(apiClientProvider)->messagePage(channelId, cursor);
    if (!guard.current()) co_return 0;
    QList<ChatMessage> kept;
    // Messages whose id is already loaded are skipped, so paging never adds a second row for the
    // same id.
    for (const ChatMessage& m : page.messages) {
      if (!store_->containsId(m.id)) kept.append(m);
    }
    store_->prepend(kept);
    _publish({.loadingOlder = false,
              .nextCursor = page.nextCursor,
              .clearNextCursor = !page.nextCursor.has_value()});
    co_return int(kept.size());
  } catch (...) {
    if (guard.current()) {
      setState(state().copyWith(
          {.loadingOlder = false, .error = failureText(std::current_exception())}));
    }
    co_return 0;
  }
}

// ---- sending ----------------------------------------------------------------

QCoro::Task<bool> TextChannelController::send(QString text) {
  // The trimmed body is what gets sent. A blank text, no open channel or a send already running
  // returns false without a request.
  const QString body = text.trimmed();
  const TextChannelState& now = state();
  if (!now.channel || body.isEmpty() || now.sending) co_return false;
  // The reply target and preview are read here, before the publish below clears them.
  const std::optional<QString> replyToId = now.replyToId;
  const std::optional<MessageReply> replyPreview = now.replyPreview;
  const QString clientId = generateClientId();
  const std::optional<AppUser> user = ref().read(authProvider).user;

  ChatMessage local;
  // The pending row uses the client id as its id too, so firstWithId, retry and _deliver's alsoId
  // all find it before the server assigns its own id.
  local.id = clientId;
  local.clientId = clientId;
  local.channelId = now.channel->id;
  local.authorName = user ? user->nickname : QStringLiteral("我");
  if (user) local.authorId = user->id;
  local.body = body;
  local.createdAt = QDateTime::currentDateTime();
  local.pending = true;
  local.replyTo = replyPreview;
  // The pending row shows at once; _deliver later replaces it with the server's copy or marks it
  // failed.
  store_->append(local);
  _publish({.sending = true, .clearError = true, .clearReply = true});
  co_return co_await _deliver(local, replyToId);
}

// Works on the stored row with this id: the row is set back to pending under the same id, and its
// stored reply id, if any, is sent again.
QCoro::Task<bool> TextChannelController::retry(QString messageId) {
  const auto row = store_->firstWithId(messageId);
  if (!row) co_return false;
  ChatMessage again = store_->at(*row).message();
  again.pending = true;
  again.failed = false;
  store_->replace(*row, again);
  _publish({.sending = true, .clearError = true});
  std::optional<QString> replyToId;
  if (again.replyTo && !again.replyTo->id.isEmpty()) replyToId = again.replyTo->id;
  co_return co_await _deliver(again, replyToId);
}

QCoro::Task<bool> TextChannelController::_deliver(ChatMessage local,
                                                  std::optional<QString> replyToId) {
  if (!state().channel) co_return false;
  const Guard guard = _guard();
  // A message without a client id falls back to its id, which for a pending row is the same text.
  const QString clientId = local.clientId.value_or(local.id);
  SendMessageOptions options{.clientId = clientId, .replyToId = std::nullopt};
  if (replyToId && !replyToId->isEmpty()) options.replyToId = replyToId;
  try {
    const ChatMessage returned = co_await ref().read(apiClientProvider)
                                     ->sendMessage(state().channel->id, local.body, options);
    // The server took the message even if the channel changed meanwhile, so the result is true and
    // the store is left alone.
    if (!guard.current()) co_return true;
    // alsoId is the pending row's id, so the server copy replaces that row even if it comes back
    // without the client id. If a realtime event already stored the server copy, the earlier of
    // the two rows is replaced.
    const int kept = _mergeMessage(ChatMessage(returned), {.alsoId = local.id, .confirm = false});
    // One row remains for the client id: other unconfirmed copies of it go.
    if (const QString returnedClientId = clientIdOf(returned); !returnedClientId.isEmpty()) {
      const std::vector<int> rows = store_->rowsWithClientId(returnedClientId);
      // Walked from the last row backwards, so each removal leaves the rows still to visit at
      // their numbers. The kept row and rows already holding the server id stay.
      for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        const StoredMessage& m = store_->at(*it);
        if (*it != kept && m.unconfirmed() && m.id() != returned.id) store_->remove(*it);
      }
    }
    _publish({.sending = false});
    co_await _markReadLatest();
    co_return true;
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (!guard.current()) co_return false;
    bool confirmed = false;
    // A realtime event may have stored the confirmed copy before the request failed. Any row that
    // is neither pending nor failed, found by the client id or the local id, counts.
    for (const auto& rows : {store_->rowsWithClientId(clientId), store_->rowsWithId(local.id)}) {
      for (int row : rows) confirmed = confirmed || !store_->at(row).unconfirmed();
    }
    if (confirmed) {
      // The socket already delivered the stored copy: the send did reach the server.
      const std::vector<int> rows = store_->rowsWithId(local.id);
      for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if (store_->at(*it).unconfirmed()) store_->remove(*it);
      }
      _publish({.sending = false, .clearError = true});
      co_return true;
    }
    // Otherwise the row is rewritten from the local copy with failed set, so retry can find it by
    // the same id.
    if (const auto row = store_->firstWithId(local.id)) {
      ChatMessage failed = local;
      failed.failed = true;
      failed.pending = false;
      store_->replace(*row, std::move(failed));
    }
    _publish({.sending = false, .error = failureText(error)});
    co_return false;
  }
}

QCoro::Task<bool> TextChannelController::sendImage(const PreparedImage& imageRef, QString caption) {
  // Copied into the coroutine frame before anything else, since the referenced image need not
  // outlive the first suspension.
  const PreparedImage image = imageRef;
  if (!state().channel || state().sending) co_return false;
  const Guard guard = _guard();
  const QString channelId = state().channel->id;
  // No pending row is added for an image; only the sending flag is set and the reply cleared until
  // the server answers.
  setState(state().copyWith({.sending = true, .clearError = true, .clearReply = true}));
  try {
    const std::shared_ptr<ApiClient> api = ref().read(apiClientProvider);
    auto upload = api->sendImageMessage(channelId, image, caption);
    const ChatMessage returned = co_await std::move(upload);
    if (!guard.current()) co_return true;
    // replace is false: if a realtime event already stored this message, the stored row stays as
    // it is.
    _mergeMessage(ChatMessage(returned), {.replace = false});
    _publish({.sending = false});
    co_await _markReadLatest();
    co_return true;
  } catch (...) {
    if (guard.current()) {
      setState(
          state().copyWith({.sending = false, .error = failureText(std::current_exception())}));
    }
    co_return false;
  }
}

// ---- message operations -----------------------------------------------------

QCoro::Task<bool> TextChannelController::_messageOperation(QCoro::Task<ChatMessage> request, MessageApply apply) {
  // Shared tail of edit, pin, unpin, react and unreact. apply runs only while the guard is
  // current, and a stale result still counts as success.
  const Guard guard = _guard();
  try {
    const ChatMessage returned = co_await std::move(request);
    if (!guard.current()) co_return true;
    apply(returned);
    setState(state().copyWith({.clearError = true}));
    co_return true;
  } catch (...) {
    if (guard.current()) _setError(std::current_exception());
    co_return false;
  }
}

// The request and what applies its answer are named before the co_await: GCC 12 destroys a
// lambda temporary in an awaited call's arguments twice, dropping a capture's reference twice.
QCoro::Task<bool> TextChannelController::edit(QString messageId, QString body) {
  const QString trimmed = body.trimmed();
  if (trimmed.isEmpty()) co_return false;
  QCoro::Task<ChatMessage> request = ref().read(apiClientProvider)->editMessage(messageId, trimmed);
  MessageApply apply = [this](const ChatMessage& m) { _upsertMessage(m); };
  co_return co_await _messageOperation(std::move(request), std::move(apply));
}

// The delete answer carries no message, so the id that was asked for is removed from the store and
// from the pins.
QCoro::Task<bool> TextChannelController::deleteMessage(QString messageId) {
  const Guard guard = _guard();
  try {
    co_await ref().read(apiClientProvider)->deleteMessage(messageId);
    if (!guard.current()) co_return true;
    _removeEverywhere(messageId);
    setState(state().copyWith({.clearError = true}));
    co_return true;
  } catch (...) {
    if (guard.current()) _setError(std::current_exception());
    co_return false;
  }
}

QCoro::Task<bool> TextChannelController::pin(QString messageId) {
  QCoro::Task<ChatMessage> request = ref().read(apiClientProvider)->pinMessage(messageId);
  MessageApply apply = [this](const ChatMessage& m) {
    _upsertMessage(m);
    _upsertPinned(m);
  };
  co_return co_await _messageOperation(std::move(request), std::move(apply));
}

QCoro::Task<bool> TextChannelController::unpin(QString messageId) {
  QCoro::Task<ChatMessage> request = ref().read(apiClientProvider)->unpinMessage(messageId);
  // The pin is dropped by the requested id, not by the returned message's id. The message itself
  // is merged like any edit.
  MessageApply apply = [this, messageId](const ChatMessage& m) {
    _upsertMessage(m);
    QList<ChatMessage> pins = state().pinnedMessages;
    removePin(pins, messageId);
    setState(state().copyWith({.pinnedMessages = pins}));
  };
  co_return co_await _messageOperation(std::move(request), std::move(apply));
}

QCoro::Task<bool> TextChannelController::react(QString messageId, QString emoji) {
  QCoro::Task<ChatMessage> request = ref().read(apiClientProvider)->reactMessage(messageId, emoji);
  MessageApply apply = [this](const ChatMessage& m) { _upsertMessage(m); };
  co_return co_await _messageOperation(std::move(request), std::move(apply));
}

QCoro::Task<bool> TextChannelController::unreact(QString messageId, QString emoji) {
  QCoro::Task<ChatMessage> request = ref().read(apiClientProvider)->unreactMessage(messageId, emoji);
  MessageApply apply = [this](const ChatMessage& m) { _upsertMessage(m); };
  co_return co_await _messageOperation(std::move(request), std::move(apply));
}

void TextChannelController::setReply(const ChatMessage& message) {
  MessageReply preview;
  preview.id = message.id;
  preview.authorName = message.authorName;
  // An empty body is replaced by a fixed label, so the preview never shows blank.
  preview.body = message.body.isEmpty() ? QStringLiteral("图片消息") : message.body;
  setState(state().copyWith({.replyToId = message.id, .replyPreview = preview}));
}

void TextChannelController::clearReply() {
  setState(state().copyWith({.clearReply = true}));
}

// A blank query or no open channel gives an empty list without a request. A failure is recorded
// while the guard is current and is still rethrown to the caller.
QCoro::Task<QList<ChatMessage>> TextChannelController::search(QString query) {
  const QString trimmed = query.trimmed();
  if (!state().channel || trimmed.isEmpty()) co_return QList<ChatMessage>{};
  const Guard guard = _guard();
  try {
    co_return co_await ref().read(apiClientProvider)->searchMessages(state().channel->id, trimmed);
  } catch (...) {
    if (guard.current()) _setError(std::current_exception());
    throw;
  }
}

// ---- read marker, realtime and refetch --------------------------------------

QCoro::Task<void> TextChannelController::_markReadLatest() {
  if (!state().channel) co_return;
  const Guard guard = _guard();
  std::optional<QString> lastId;
  // The read marker goes to the last loaded row, the newest in display order. With nothing loaded,
  // the id is left out.
  if (!store_->isEmpty()) lastId = store_->at(store_->size() - 1).id();
  try {
    co_await ref().read(apiClientProvider)->markChannelRead(state().channel->id, lastId);
    // The marker moved on the server even when another channel opened meanwhile.
    if (guard.alive()) ref().invalidate(channelsProvider);
  } catch (...) {
    // The marker is best effort.
  }
}

void TextChannelController::applyRealtimeEvent(const QString& name,
                                               const pusher::FrameData& data) {
  _handleRealtimeEvent(name, data);
}

// Takes a message that has already been read. The name only decides whether pins are touched;
// there is no client or deletion check.
void TextChannelController::applyRealtimeMessage(const QString& name, ChatMessage message) {
  _mergeRealtimeMessage(kindOf(name).changesPins, std::move(message));
}

void TextChannelController::_handleRealtimeEvent(const QString& name,
                                                 const pusher::FrameData& data) {
  // Only the server speaks here; other clients' events are not trusted.
  const EventKind kind = kindOf(name);
  // Deletions are handled before the channel check, so one is applied even with no channel open.
  if (kind.fromClient) return;
  if (kind.deletes) {
    _removeByEvent(data.json());
    return;
  }
  if (!state().channel) return;
  // The message is read straight from the data's text: no document on the hot path.
  ChatMessage message;
  try {
    // When readEventMessage returns false, the event is skipped quietly. A thrown error is logged
    // with the event name and the event is dropped.
    if (!readEventMessage(data.text, message)) return;
  } catch (const std::exception& e) {
    qCWarning(lcChat) << "realtime event" << name << "skipped:" << e.what();
    return;
  }
  _mergeRealtimeMessage(kind.changesPins, std::move(message));
}

void TextChannelController::_removeByEvent(const Json& payload) {
  if (!payload.is_object()) return;
  const Json* data = &payload;
  // The id is looked for under "message", then "data", then at the top level, and a nested value
  // that is not an object falls back to the payload. For example, {"data":{"message_id":42}}
  // removes "42".
  if (const auto m = payload.find("message"); m != payload.end()) {
    data = &*m;
  } else if (const auto d = payload.find("data"); d != payload.end()) {
    data = &*d;
  }
  const Json& source = data->is_object() ? *data : payload;
  QString id = textValue(source, "id");
  if (id.isEmpty()) id = textValue(source, "message_id");
  if (!id.isEmpty()) _removeEverywhere(id);
}

void TextChannelController::_mergeRealtimeMessage(bool changesPins, ChatMessage&& message) {
  // Events without an id, or for a channel other than the open one, are ignored.
  if (message.id.isEmpty() || !state().channel || message.channelId != state().channel->id) {
    return;
  }
  if (!message.reactions.isEmpty()) {
    const std::optional<int> known = store_->firstWithId(message.id);
    // The stored copy's reactions, or an empty list for a message not yet loaded, go to
    // keepOwnReactionFlags before the merge replaces the row.
    keepOwnReactionFlags(message.reactions, known ? store_->at(*known).reactions() : QList<MessageReaction>{});
  }
  if (!changesPins) {
    _mergeMessage(std::move(message), {});
    _publishMessages();
    return;
  }
  // The message itself goes into the list; the pinned list needs a copy only when pinned.
  std::optional<ChatMessage> pinned;
  // The copy and the id are taken before the move, since message is gone after _mergeMessage.
  if (message.pinnedAt) pinned = message;
  const QString id = message.id;
  _mergeMessage(std::move(message), {});
  _publishMessages();
  if (pinned) {
    _upsertPinned(*pinned);
  } else if (QList<ChatMessage> pins = state().pinnedMessages; removePin(pins, id)) {
    setState(state().copyWith({.pinnedMessages = pins}));
  }
}

QCoro::Task<void> TextChannelController::_backfill() {
  // backfilling_ keeps a second backfill from starting while one is running.
  if (!state().channel || backfilling_) co_return;
  backfilling_ = true;
  const Guard guard = _guard();
  try {
    const MessagePage page =
        co_await ref().read(apiClientProvider)->messagePage(state().channel->id);
    if (guard.current()) {
      // Each message of the newest page is merged by id or client id, the same way a realtime
      // message is.
      for (const ChatMessage& m : page.messages) _mergeMessage(ChatMessage(m), {});
      _publishMessages();
    }
  } catch (...) {
    // A refetch is best effort; the next reconnection tries again.
  }
  // Reached after success and failure alike. The flag is reset only if the controller still
  // exists, since the task may outlive it.
  if (guard.alive()) backfilling_ = false;
}

}  // namespace qorvel
