#pragma once

#include "base/json/json.h"
#include "core/models/prepared_image.h"
#include "features/chat/text_channel_state.h"
#include "platform/state/state.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace qorvel {

class ChatRealtimeClient;
class MessageStore;
namespace pusher {
struct FrameData;
}

// Everything the text channel screen shows about the open text channel, for the
// whole application: one open channel at a time. It reads the REST client, the
// session, the signed-in user and the realtime endpoints from their providers.
class TextChannelController : public state::Notifier<TextChannelState> {
 public:
  TextChannelController();
  ~TextChannelController() override;

  TextChannelState build() override;

  QCoro::Task<void> open(Channel channel);
  QCoro::Task<int> loadOlder();
  QCoro::Task<bool> send(QString text);
  QCoro::Task<bool> retry(QString messageId);
  // The image is copied before the first suspension.
  QCoro::Task<bool> sendImage(const PreparedImage& image, QString caption);
  QCoro::Task<bool> edit(QString messageId, QString body);
  QCoro::Task<bool> deleteMessage(QString messageId);
  QCoro::Task<bool> pin(QString messageId);
  QCoro::Task<bool> unpin(QString messageId);
  QCoro::Task<bool> react(QString messageId, QString emoji);
  QCoro::Task<bool> unreact(QString messageId, QString emoji);
  void setReply(const ChatMessage& message);
  void clearReply();
  QCoro::Task<QList<ChatMessage>> search(QString query);

  // The loaded messages; views follow their row changes instead of the whole list.
  const MessageStore& messageStore() const { return *store_; }

  // What the socket's event callback does, for benchmarks: the whole event, or only its
  // second half with the message already read.
  void applyRealtimeEvent(const QString& name, const pusher::FrameData& data);
  void applyRealtimeMessage(const QString& name, ChatMessage message);

 private:
  void _handleRealtimeEvent(const QString& name, const pusher::FrameData& data);
  void _removeByEvent(const Json& payload);
  // `changesPins`: the event may pin or unpin the message (an edit or a reaction).
  void _mergeRealtimeMessage(bool changesPins, ChatMessage&& message);

  // What a coroutine started for: it writes only while that is still current.
  class Guard {
   public:
    bool alive() const { return !alive_.expired(); }
    bool current() const { return alive() && generation_ == *live_; }

   private:
    friend class TextChannelController;
    std::weak_ptr<void> alive_;
    quint64 generation_ = 0;
    const quint64* live_ = nullptr;
  };
  Guard _guard() const;

  // How a message from the server meets the list (see _mergeMessage).
  struct Merge {
    QString alsoId{};      // an entry with this id matches too (the optimistic copy)
    bool replace = true;   // false: an entry already there stays as it is
    bool confirm = true;   // pending and failed cleared, the entry's client id kept
  };
  // The one way a message enters the list: the first entry with its id, its client id or
  // `alsoId` is replaced by it, else it is appended. Returns its row.
  int _mergeMessage(ChatMessage&& message, const Merge& rule);
  void _upsertMessage(const ChatMessage& message);
  void _upsertPinned(const ChatMessage& message);
  void _removeEverywhere(const QString& id);
  void _publish(TextChannelState::Changes changes);
  // The same when only the messages changed: no other field is looked at.
  void _publishMessages();

  QCoro::Task<bool> _deliver(ChatMessage local, std::optional<QString> replyToId);
  QCoro::Task<void> _markReadLatest();
  QCoro::Task<void> _backfill();
  // Runs one message operation whose server answer is merged by `apply`.
  using MessageApply = std::function<void(const ChatMessage&)>;
  QCoro::Task<bool> _messageOperation(QCoro::Task<ChatMessage> request, MessageApply apply);
  void _setError(std::exception_ptr error);

  std::shared_ptr<MessageStore> store_;
  std::shared_ptr<ChatRealtimeClient> realtime_;  // shared with the disposal hook
  bool backfilling_ = false;
  quint64 generation_ = 0;  // changes with every open: a late answer never lands elsewhere
};

extern const state::NotifierProvider<TextChannelController> textChannelProvider;

}  // namespace qorvel
