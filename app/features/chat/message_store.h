#pragma once

#include "core/models/chat_message.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace qorvel {

// One loaded message as the list keeps it: what every message has inline, the author
// shared with the author's other messages, the rarer parts behind one pointer. The list
// holds these by value, so a change rewrites a row in place.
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
  const QDateTime& createdAt() const { return createdAt_; }
  const QString& authorName() const { return author_->name; }
  const std::optional<QString>& authorAvatarUrl() const { return author_->avatarUrl; }
  bool pending() const { return pending_; }
  bool failed() const { return failed_; }
  bool unconfirmed() const { return pending_ || failed_; }
  const std::optional<QString>& imageUrl() const;
  const std::optional<QString>& imageMime() const;
  const std::optional<MessageReply>& replyTo() const;
  const QList<MessageReaction>& reactions() const;
  const std::optional<QDateTime>& editedAt() const;
  ChatMessage message() const;

 private:
  friend class MessageStore;
  QString id_;
  QString body_;
  std::optional<QString> clientId_;
  QString channelId_;
  QDateTime createdAt_;
  std::shared_ptr<const Author> author_;
  std::shared_ptr<const Extras> extras_;  // null when the message has none of them
  bool pending_ = false;
  bool failed_ = false;
};

// The rows of one moment, shared and never changed.
class MessageSnapshot {
 public:
  int size() const { return int(rows_.size()); }
  ChatMessage at(int row) const { return rows_[std::size_t(row)].message(); }
  const StoredMessage& row(int row) const { return rows_[std::size_t(row)]; }

 private:
  friend class MessageStore;
  std::vector<StoredMessage> rows_;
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

// Where the entries with one text (an id or a client id) are. Open addressing over a
// power-of-two table: each entry is the text's hash and the key of one row with it; the
// text itself is read from the row, so an entry costs 8 bytes.
class MessageTextIndex {
 public:
  static constexpr qint32 kEmpty = std::numeric_limits<qint32>::min();
  struct Entry {
    quint32 hash = 0;
    qint32 key = kEmpty;
  };

  static quint32 hashOf(const QString& text);

  // Calls `visit(key)` for every entry of `hash` whose row `same(key)` holds the text.
  template <typename Same, typename Visit>
  void forEach(quint32 hash, Same&& same, Visit&& visit) const {
    if (slots_.empty()) return;
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Entry& e = slots_[i];
      if (e.key == kEmpty) return;
      if (e.hash == hash && same(e.key)) visit(e.key);
    }
  }
  void insert(quint32 hash, qint32 key);
  void erase(quint32 hash, qint32 key);
  void clear();
  void reserve(std::size_t count);
  std::size_t size() const { return used_; }
  // Asks the cache for the first entry `hash` would probe.
  void prefetch(quint32 hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & mask_]);
  }

 private:
  void grow(std::size_t capacity);

  std::vector<Entry> slots_;
  std::size_t mask_ = 0;
  std::size_t used_ = 0;
};

// The loaded messages of the open channel in display order (oldest first), owned by the
// text channel controller and changed in place. Entries are found by id and by client id
// in constant time; every change is announced with its rows, so a view applies it without
// starting over: removals and insertions are announced before and after they happen, like
// a Qt model's.
class MessageStore : public QObject, public std::enable_shared_from_this<MessageStore> {
  Q_OBJECT

 public:
  MessageStore();
  ~MessageStore() override;

  int size() const { return int(rows_.size()); }
  bool isEmpty() const { return rows_.empty(); }
  const StoredMessage& at(int row) const { return rows_[std::size_t(row)]; }
  quint64 version() const { return version_; }
  MessageList view() const;
  // The same, without locking the store's own weak reference (the owner has it).
  static MessageList viewOf(const std::shared_ptr<MessageStore>& store);
  // Brings a handle up to the store's version (a handle of another store is replaced).
  static void refresh(MessageList& list, const std::shared_ptr<MessageStore>& store);
  // Made once per version that is asked for.
  std::shared_ptr<const MessageSnapshot> snapshot() const;

  // Rows of the first entry with this id or client id (an empty client id matches nothing).
  std::optional<int> firstWithId(const QString& id) const;
  std::optional<int> firstWithClientId(const QString& clientId) const;
  // The first entry with either (the two lookups overlap).
  std::optional<int> firstWithIdOrClientId(const QString& id, const QString& clientId) const;
  std::vector<int> rowsWithId(const QString& id) const;
  std::vector<int> rowsWithClientId(const QString& clientId) const;
  bool containsId(const QString& id) const { return firstWithId(id).has_value(); }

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
  void rowsAboutToBeInserted(int first, int count);
  void rowsInserted(int first, int count);
  // `sameId` false: the row now holds another message (an optimistic one confirmed
  // under the server's id); announced before as well, for a view that shows it as
  // another row.
  void rowAboutToChangeId(int row);
  void rowReplaced(int row, bool sameId);
  void rowsAboutToBeRemoved(int first, int count);
  void rowsRemoved(int first, int count);

 private:
  void fill(StoredMessage& stored, ChatMessage&& message);
  void refill(StoredMessage& stored, ChatMessage&& message);
  std::shared_ptr<const StoredMessage::Author> author(const ChatMessage& message);
  int rowOf(qint64 key) const;
  qint64 keyOf(int row) const;
  bool holds(qint32 key, const QString& text, bool byClientId) const;
  std::optional<int> first(const MessageTextIndex& index, const QString& text,
                           bool byClientId) const;
  std::vector<int> rowsOf(const MessageTextIndex& index, const QString& text,
                          bool byClientId) const;
  void indexRow(qint64 key, const StoredMessage& m);
  void unindexRow(qint64 key, const StoredMessage& m);
  void renumber();
  void renumberIfFull();
  void changed();

  // Rows have increasing keys: appends take keys upwards, prepends downwards; a removed
  // entry leaves its key as a hole until the next renumbering.
  std::deque<StoredMessage> rows_;
  qint64 firstKey_ = 0;  // key of rows_[0] when no hole lies below it
  qint64 nextKey_ = 0;
  std::vector<qint64> holes_;  // sorted
  MessageTextIndex byId_;
  MessageTextIndex byClientId_;
  QHash<QString, std::shared_ptr<const StoredMessage::Author>> authors_;
  quint64 version_ = 0;
  mutable std::shared_ptr<const MessageSnapshot> snapshot_;  // of this version, once asked for
};

}  // namespace qorvel
