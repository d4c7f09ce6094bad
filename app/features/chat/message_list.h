#pragma once

#include "base/collections/persistent_map.h"
#include "core/models/chat_message.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace qorvel {

// The loaded messages of a channel in display order (oldest first), immutable.
// Entries are found by id and by client id through indexes, and every change
// shares all but O(log n) of the structure with the list it came from, so
// merging one message does not grow with the channel's length.
class MessageList {
 public:
  // An entry's place in the list; larger keys come later.
  using Key = qint64;

  MessageList() = default;
  static MessageList fromList(const QList<ChatMessage>& messages);

  int size() const { return int(items_.size()); }
  bool isEmpty() const { return items_.empty(); }
  const ChatMessage& at(int index) const { return *items_.at(std::size_t(index)).second; }
  const ChatMessage& get(Key key) const { return *items_.find(key); }
  QList<ChatMessage> toList() const;
  QStringList ids() const;
  template <typename F>
  void forEach(F&& visit) const {
    items_.forEach([&](const Key&, const ChatMessage& m) {
      visit(m);
      return true;
    });
  }

  // The first entry with this id, or with this client id (an empty one matches nothing).
  std::optional<Key> firstWithId(const QString& id) const;
  std::optional<Key> firstWithClientId(const QString& clientId) const;
  std::vector<Key> keysWithId(const QString& id) const;
  std::vector<Key> keysWithClientId(const QString& clientId) const;
  bool containsId(const QString& id) const { return firstWithId(id).has_value(); }

  MessageList appended(ChatMessage message) const;
  // `older` goes before every current entry, in its own order.
  MessageList prepended(const QList<ChatMessage>& older) const;
  MessageList replaced(Key key, ChatMessage message) const;
  MessageList removed(Key key) const;
  MessageList removedId(const QString& id) const;

 private:
  using IndexKey = std::pair<QString, Key>;
  using Index = PersistentMap<IndexKey, bool>;
  static std::optional<Key> first(const Index& index, const QString& text);
  static std::vector<Key> all(const Index& index, const QString& text);
  MessageList inserted(Key key, ChatMessage message) const;

  PersistentMap<Key, ChatMessage> items_;
  Index byId_;
  Index byClientId_;
  Key nextBack_ = 0;
  Key nextFront_ = -1;
};

}  // namespace qorvel
