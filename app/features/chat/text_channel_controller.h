#pragma once

#include "base/json/json.h"
#include "core/api/api_client.h"
#include "core/models/app_user.h"
#include "core/models/prepared_image.h"
#include "core/realtime/chat_realtime_client.h"
#include "features/chat/text_channel_state.h"
#include "platform/state/state.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace qorvel {

// Everything the text channel screen shows about the open text channel, for the
// whole application: one open channel at a time.
class TextChannelController : public state::Notifier<TextChannelState> {
 public:
  // What the controller reads from the rest of the application.
  struct Services {
    std::function<std::shared_ptr<ApiClient>()> api;
    std::function<std::optional<QString>()> token;
    std::function<std::optional<AppUser>()> user;
    std::function<void()> readMarkerMoved;                  // channel lists refetch unread counts
    std::optional<ChatRealtimeClient::Endpoints> realtime;  // none: from the app configuration
  };

  TextChannelController();  // wired to the application's providers
  explicit TextChannelController(Services services);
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

  // The socket's event callback (public for the benchmark and tests).
  void _handleRealtimeEvent(const QString& name, const Json& payload);

  static MessageList _mergeMessage(const MessageList& list, const ChatMessage& message);

 private:
  QCoro::Task<bool> _deliver(ChatMessage local, std::optional<QString> replyToId);
  QCoro::Task<void> _markReadLatest();
  QCoro::Task<void> _backfill();
  void _upsertMessage(const ChatMessage& message);
  void _upsertPinned(const ChatMessage& message);
  void removeEverywhere(const QString& id);
  // Runs one message operation whose server answer is merged by `apply`.
  QCoro::Task<bool> messageOperation(QCoro::Task<ChatMessage> request,
                                     std::function<void(const ChatMessage&)> apply);
  bool isCurrent(quint64 generation, const std::weak_ptr<void>& alive) const;
  void setError(std::exception_ptr error);

  Services services_;
  std::shared_ptr<ChatRealtimeClient> realtime_;  // shared with the disposal hook
  bool backfilling_ = false;
  quint64 generation_ = 0;  // changes with every open: a late answer never lands elsewhere
};

extern const state::NotifierProvider<TextChannelController> textChannelProvider;

}  // namespace qorvel
