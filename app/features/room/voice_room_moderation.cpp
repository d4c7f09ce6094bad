// Moderation of the joined channel through the REST API, the move destinations, and the forced
// move: a relocation ticket from the server is claimed when the room disconnects.
#include "base/async/detached.h"
#include "base/errors/errors.h"
#include "core/api/api_providers.h"
#include "core/models/json_read.h"
#include "features/channels/channels_provider.h"
#include "features/room/voice_room_controller.h"
#include "features/room/voice_room_log.h"
#include "platform/livekit/livekit.h"

#include <QByteArrayView>
#include <QCoroTimer>
#include <QTimer>

#include <chrono>

namespace qorvel {

namespace {

using Status = VoiceConnectionStatus;

// Named before every co_await: GCC 12 destroys a temporary std::function argument of a
// co_await expression twice.
using Call = std::function<QCoro::Task<void>(ApiClient&, QString)>;
using Then = std::function<void()>;

}  // namespace

// A running forced move. Its timer fires once when the move ends, which wakes every caller
// that found the move already running.
struct VoiceRoomController::ForcedMove {
  // The timer starts at once with a 24-hour single-shot interval, so it stays active for the whole
  // move. _beginForcedMove restarts it with 0 when the move ends, so it fires on the next
  // event-loop turn and wakes every waiting caller.
  ForcedMove() {
    ended.setSingleShot(true);
    ended.start(std::chrono::hours(24));
  }
  QTimer ended;
};

// ---- moderation ---------------------------------------------------------------------------------

QCoro::Task<bool> VoiceRoomController::_moderate(
    std::function<QCoro::Task<void>(ApiClient&, QString)> call, std::function<void()> onSuccess) {
  // This weak lifetime handle is checked after the await, because the controller may be destroyed
  // while the API call runs.
  const auto alive = lifetime();
  if (!state().channel) co_return false;
  // The id is copied before the await, so the call targets the channel that was joined when
  // moderation began.
  const QString channelId = state().channel->id;
  std::exception_ptr failure;
  // The error is caught rather than passed on, so that it can be logged and written to the state's
  // error text below.
  try {
    auto api = _api();
    co_await call(*api, channelId);
  } catch (...) {
    failure = std::current_exception();
  }
  // If the controller is gone, only success or failure is reported: no state is written and
  // onSuccess never runs.
  if (alive.expired()) co_return !failure;
  if (failure) {
    qCInfo(lcVoice) << "moderation call failed:" << failureText(failure);
    _write({.error = failureText(failure)});
    co_return false;
  }
  // onSuccess runs only after a successful call and while the controller lives. It runs before the
  // error is cleared, so both land as separate writes.
  if (onSuccess) onSuccess();
  _write({.clearError = true});
  co_return true;
}

QCoro::Task<bool> VoiceRoomController::setChannelPassword(QString password) {
  // The password is captured by value. The call receives the channel id that _moderate read before
  // awaiting.
  Call call = [password](ApiClient& api, QString id) { return api.setVoiceChannelPassword(id, password); };
  Then then = [this] {
    // The channel is checked again because the API call was awaited between _moderate's check and
    // this step. On success the local copy is marked as protected, and channelsProvider is
    // invalidated so channel lists reload.
    if (!state().channel) return;
    _write({.channel = state().channel->copyWith({.hasPassword = true})});
    ref().invalidate(channelsProvider);
  };
  co_return co_await _moderate(std::move(call), std::move(then));
}

QCoro::Task<bool> VoiceRoomController::removeChannelPassword() {
  Call call = [](ApiClient& api, QString id) { return api.removeVoiceChannelPassword(id); };
  Then then = [this] {
    // The remembered password is dropped even when no channel is joined any longer.
    password_.reset();
    if (!state().channel) return;
    _write({.channel = state().channel->copyWith({.hasPassword = false})});
    ref().invalidate(channelsProvider);
  };
  co_return co_await _moderate(std::move(call), std::move(then));
}

QCoro::Task<bool> VoiceRoomController::setChannelLocked(bool locked) {
  Call call = [locked](ApiClient& api, QString id) { return api.setVoiceChannelLocked(id, locked); };
  Then then = [this, locked] {
    if (!state().channel) return;
    _write({.channel = state().channel->copyWith({.voiceLocked = locked})});
    ref().invalidate(channelsProvider);
  };
  co_return co_await _moderate(std::move(call), std::move(then));
}

QCoro::Task<bool> VoiceRoomController::removeMember(QString identity) {
  Call call = [identity](ApiClient& api, QString id) { return api.removeVoiceMember(id, identity); };
  // An empty Then skips the success step, so _moderate only clears the error. The same holds for
  // the screen-share, mute and move calls below.
  co_return co_await _moderate(std::move(call), Then());
}

QCoro::Task<bool> VoiceRoomController::stopMemberScreenShare(QString identity) {
  Call call = [identity](ApiClient& api, QString id) { return api.stopMemberScreenShare(id, identity); };
  co_return co_await _moderate(std::move(call), Then());
}

QCoro::Task<bool> VoiceRoomController::muteMember(QString identity, bool muted) {
  Call call = [identity, muted](ApiClient& api, QString id) {
    // The muted flag picks between the mute and unmute endpoints; both take the same arguments.
    return muted ? api.muteVoiceMember(id, identity) : api.unmuteVoiceMember(id, identity);
  };
  co_return co_await _moderate(std::move(call), Then());
}

QCoro::Task<bool> VoiceRoomController::moveMember(QString identity, QString destinationChannelId) {
  Call call = [identity, destinationChannelId](ApiClient& api, QString id) {
    return api.moveVoiceMember(id, identity, destinationChannelId);
  };
  co_return co_await _moderate(std::move(call), Then());
}

// Returns the voice channels of the current channel's community, leaving out the current channel,
// or an empty list when none is joined. Errors from the channel request reach the caller. Example:
// current A (voice, community 1), B (voice, 1), C (text, 1), D (voice, 2) gives [B].
QCoro::Task<QList<Channel>> VoiceRoomController::moveDestinations() {
  if (!state().channel) co_return {};
  // The channel is copied before the await, since state().channel may change while the list loads.
  const Channel current = *state().channel;
  auto api = _api();
  const QList<Channel> all = co_await api->channels();
  QList<Channel> out;
  for (const Channel& c : all) {
    if (c.type == QLatin1String("voice") && c.communityId == current.communityId &&
        c.id != current.id) {
      out << c;
    }
  }
  co_return out;
}

// ---- the relocation ticket ----------------------------------------------------------------------

void VoiceRoomController::_receiveModeration(const livekit::DataPacket& packet) {
  // Only the server's own messages carry no sender; a member cannot move anyone.
  if (packet.participant) return;
  // A payload that is not valid UTF-8 is dropped before parsing.
  if (!QByteArrayView(packet.payload).isValidUtf8()) return;
  // With exceptions off, malformed JSON parses to a discarded value that is not an object, so the
  // check below rejects it.
  const Json message = Json::parse(packet.payload.constData(),
                                   packet.payload.constData() + packet.payload.size(), nullptr,
                                   /*allow_exceptions=*/false);
  if (!message.is_object()) return;
  const Json* type = json::field(message, "type");
  if (!type || !type->is_string() || type->get<std::string>() != "voice_move") return;
  const QString ticket = json::text(message, "ticket");
  // A missing, non-string or empty ticket leaves any stored ticket untouched.
  if (ticket.isEmpty()) return;
  qCInfo(lcVoice) << "relocation ticket received";
  // A newer ticket replaces an older one; _runForcedMove clears it when a move begins.
  moveTicket_ = ticket;
}

// ---- the forced move ----------------------------------------------------------------------------

QCoro::Task<bool> VoiceRoomController::_beginForcedMove(std::optional<QString> ticket) {
  // While a move runs, a second caller starts no move of its own: it waits for the running one to
  // end and reports true.
  if (forcedMove_) {
    // This local copy keeps the ForcedMove alive across the await even if forcedMove_ is reset
    // meanwhile.
    const std::shared_ptr<ForcedMove> running = forcedMove_;
    // If the timer has already fired, it is inactive, so the caller returns at once instead of
    // waiting forever.
    if (running->ended.isActive()) co_await running->ended;
    co_return true;
  }
  const auto alive = lifetime();
  auto move = std::make_shared<ForcedMove>();
  forcedMove_ = move;
  std::exception_ptr failure;
  bool decided = false;
  try {
    // Exceptions are held so that the timer fires and the slot is cleared before they are
    // rethrown.
    decided = co_await _runForcedMove(std::move(ticket));
  } catch (...) {
    failure = std::current_exception();
  }
  move->ended.start(0);
  // The slot is cleared only if it still holds this move, so a newer move's entry is kept.
  if (!alive.expired() && forcedMove_ == move) forcedMove_.reset();
  if (failure) std::rethrow_exception(failure);
  co_return decided;
}

QCoro::Task<bool> VoiceRoomController::_runForcedMove(std::optional<QString> given) {
  const auto alive = lifetime();
  // This snapshot is compared after the awaits to see whether a leave or another join took over
  // meanwhile.
  const quint64 generation = generation_;
  QString ticket = given.value_or(QString());
  // The stored ticket is cleared at the start, so a ticket received during this move is kept for a
  // later one.
  moveTicket_.reset();

  std::optional<Channel> destination;
  std::exception_ptr failure;
  try {
    auto api = _api();
    // Without a given ticket, the server is asked for a pending relocation.
    if (ticket.isEmpty()) {
      const VoiceRelocation pending = co_await api->peekVoiceRelocation();
      if (alive.expired()) co_return true;
      ticket = pending.ticket.value_or(QString());
    }
    // Having no ticket is the only case that returns false: no relocation was there to claim.
    if (ticket.isEmpty()) {
      moveTarget_.reset();
      co_return false;
    }
    // moveTarget_ reads "pending" while the claim is in flight, then holds the destination id.
    moveTarget_ = QStringLiteral("pending");
    qCInfo(lcVoice) << "claiming a relocation";
    const QString destinationId = co_await api->claimVoiceRelocation(ticket);
    if (alive.expired()) co_return true;
    moveTarget_ = destinationId;
    // The full channel list is fetched to find the destination's Channel. If the id is not in it,
    // destination stays empty and the error below is written.
    const QList<Channel> channels = co_await api->channels();
    if (alive.expired()) co_return true;
    for (const Channel& c : channels) {
      if (c.id == destinationId) {
        destination = c;
        break;
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive.expired()) co_return true;
  if (generation != generation_) {
    // A leave or another join came first: it owns the state now.
    moveTarget_.reset();
    co_return true;
  }
  // A failed peek, claim or list request leaves the room disconnected, with an error text followed
  // by the failure's text.
  if (failure) {
    qCWarning(lcVoice) << "forced move failed:" << failureText(failure);
    _write({.status = Status::disconnected,
            .error = QStringLiteral("移动频道失败：") + failureText(failure)});
    moveTarget_.reset();
    co_return true;
  }
  if (!destination) {
    _write({.status = Status::disconnected, .error = QStringLiteral("无法加入目标语音频道")});
    moveTarget_.reset();
    co_return true;
  }
  qCInfo(lcVoice) << "moved to voice channel" << destination->id;
  const Channel target = *destination;
  const std::optional<QString> noPassword;
  // The destination is joined without a password. connect is awaited, so moveTarget_ stays set
  // until the join finishes.
  co_await connect(target, noPassword);
  if (!alive.expired()) moveTarget_.reset();
  co_return true;
}

}  // namespace qorvel
