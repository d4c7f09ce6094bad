#pragma once

#include "core/models/chat_message.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace qorvel {

// One loaded message as the list keeps it: what every message has inline, the author
// shared with the author's other messages, the rarer parts behind one pointer.
class StoredMessage {
 public:
  struct Author {
    QString name;
    std::optional<QString> avatarUrl;
    std::optional<QString> id;
  };
  struct Extras {
    std::optional<QString> imageUrl;
    std::optional<QString> imageMime;
    std::optional<int> imageWidth;
    std::optional<int> imageHeight;
    std::optional<MessageReply> replyTo;
    QList<MessageReaction> reactions;
    std::optional<QDateTime> editedAt;
    std::optional<QDateTime> pinnedAt;
  };

  const QString& id() const { return id_; }
  const std::optional<QString>& clientId() const { return clientId_; }
  const QString& body() const { return body_; }
  bool unconfirmed() const { return pending_ || failed_; }
  const std::optional<QString>& imageUrl() const;
  const std::optional<QString>& imageMime() const;
  ChatMessage message() const;

 private:
  friend class MessageStore;
  QString id_;
  QString channelId_;
  QString body_;
  std::optional<QString> clientId_;
  QDateTime createdAt_;
  std::shared_ptr<const Author> author_;
  std::shared_ptr<const Extras> extras_;  // null when the message has none of them
  bool pending_ = false;
  bool failed_ = false;
};

using StoredMessagePtr = std::shared_ptr<const StoredMessage>;

// The rows of one moment, shared and never changed.
class MessageSnapshot {
 public:
  int size() const { return int(rows_.size()); }
  ChatMessage at(int row) const { return rows_[std::size_t(row)]->message(); }
  const StoredMessagePtr& row(int row) const { return rows_[std::size_t(row)]; }

 private:
  friend class MessageStore;
  std::vector<StoredMessagePtr> rows_;
};

class MessageStore;

// The state's handle on the loaded messages: their count at that state, and the rows
// as they are now (take a snapshot to keep them).
class MessageList {
 public:
  MessageList() = default;

  int size() const { return size_; }
  bool isEmpty() const { return size_ == 0; }
  ChatMessage at(int row) const;
  QList<ChatMessage> toList() const;
  QStringList ids() const;
  std::shared_ptr<const MessageSnapshot> snapshot() const;
  const MessageStore* store() const { return store_.get(); }
  quint64 version() const { return version_; }

 private:
  friend class MessageStore;
  std::shared_ptr<const MessageStore> store_;
  quint64 version_ = 0;
  int size_ = 0;
};

// The loaded messages of the open channel in display order (oldest first), owned by the
// text channel controller and changed in place. Entries are found by id and by client id
// through hash indexes in constant time; every change is announced with its rows, so a
// view applies it without starting over.
class MessageStore : public QObject, public std::enable_shared_from_this<MessageStore> {
  Q_OBJECT

 public:
  MessageStore();
  ~MessageStore() override;

  int size() const { return int(rows_.size()); }
  bool isEmpty() const { return rows_.empty(); }
  const StoredMessage& at(int row) const { return *rows_[std::size_t(row)]; }
  const StoredMessagePtr& rowPointer(int row) const { return rows_[std::size_t(row)]; }
  quint64 version() const { return version_; }
  MessageList view() const;
  std::shared_ptr<const MessageSnapshot> snapshot() const;

  // Rows of the first entry with this id or client id (an empty client id matches nothing).
  std::optional<int> firstWithId(const QString& id) const;
  std::optional<int> firstWithClientId(const QString& clientId) const;
  std::vector<int> rowsWithId(const QString& id) const;
  std::vector<int> rowsWithClientId(const QString& clientId) const;
  bool containsId(const QString& id) const { return byId_.contains(id); }

  void clear();
  // The whole list replaced by these, announced as one removal and one insertion.
  void assign(const QList<ChatMessage>& messages);
  void append(ChatMessage message);
  // `older` goes before every current entry, in its own order.
  void prepend(const QList<ChatMessage>& older);
  void replace(int row, ChatMessage message);
  void remove(int row);
  // Removes every entry with this id; returns how many.
  int removeId(const QString& id);

 signals:
  void rowsInserted(int first, int count);
  void rowReplaced(int row);
  void rowsRemoved(int first, int count);

 private:
  struct Slot {
    qint64 key = 0;  // of the first entry with the text
    int count = 0;
  };
  using Index = QHash<QString, Slot>;

  StoredMessagePtr store(ChatMessage&& message, const StoredMessage* previous);
  std::shared_ptr<const StoredMessage::Author> author(const ChatMessage& message);
  int rowOf(qint64 key) const;
  qint64 keyOf(int row) const;
  void indexRow(qint64 key, const StoredMessage& m);
  void unindexRow(int row, qint64 key, const StoredMessage& m);
  void addTo(Index& index, const QString& text, qint64 key);
  void removeFrom(Index& index, const QString& text, int row, qint64 key, bool byClientId);
  std::vector<int> rowsOf(const Index& index, const QString& text, bool byClientId) const;
  void renumber();
  void changed();

  // Rows have increasing keys: appends take keys upwards, prepends downwards; a removed
  // entry leaves its key as a hole until the next renumbering.
  std::deque<StoredMessagePtr> rows_;
  qint64 firstKey_ = 0;  // key of rows_[0] when no hole lies below it
  qint64 nextKey_ = 0;
  std::vector<qint64> holes_;  // sorted
  Index byId_;
  Index byClientId_;
  QHash<QString, std::shared_ptr<const StoredMessage::Author>> authors_;
  quint64 version_ = 0;
  mutable std::shared_ptr<const MessageSnapshot> snapshot_;  // of this version, once asked for
};

}  // namespace qorvel
