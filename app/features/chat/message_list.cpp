/*
 * Immutable ordered message list over persistent maps: entries keyed by position, plus two indexes
 * of (text, key) pairs for id and client id. Appends take keys counting up from 0 and prepends
 * counting down from -1, so key order is display order without renumbering. Each change copies the
 * list and sets or erases in each map, giving a new list while the old one stays as it was.
 */
#include "features/chat/message_list.h"

#include <limits>

namespace qorvel {

namespace {

// A missing client id becomes empty, and empty client ids are never indexed.
QString clientIdOf(const ChatMessage& m) { return m.clientId.value_or(QString()); }

}  // namespace

MessageList MessageList::fromList(const QList<ChatMessage>& messages) {
  MessageList list;
  for (const ChatMessage& m : messages) list = list.appended(m);
  return list;
}

QList<ChatMessage> MessageList::toList() const {
  QList<ChatMessage> out;
  out.reserve(size());
  forEach([&](const ChatMessage& m) { out.append(m); });
  return out;
}

QStringList MessageList::ids() const {
  QStringList out;
  forEach([&](const ChatMessage& m) { out.append(m.id); });
  return out;
}

std::optional<MessageList::Key> MessageList::first(const Index& index, const QString& text) {
  // Pairs order by text first, so the lower bound at (text, minimum key) is the smallest key with
  // that text: in {("a",0),("b",-3),("b",5)}, "b" gives -3. Any other text found means none.
  const auto [key, value] = index.lowerBound({text, std::numeric_limits<Key>::min()});
  if (!key || key->first != text) return std::nullopt;
  return key->second;
}

std::vector<MessageList::Key> MessageList::all(const Index& index, const QString& text) {
  std::vector<Key> keys;
  // Walks forward from the first pair with this text and stops at the first with another, so keys
  // come out ascending.
  index.forEachFrom({text, std::numeric_limits<Key>::min()}, [&](const IndexKey& k, bool) {
    if (k.first != text) return false;
    keys.push_back(k.second);
    return true;
  });
  return keys;
}

std::optional<MessageList::Key> MessageList::firstWithId(const QString& id) const {
  return first(byId_, id);
}

std::optional<MessageList::Key> MessageList::firstWithClientId(const QString& clientId) const {
  if (clientId.isEmpty()) return std::nullopt;
  return first(byClientId_, clientId);
}

std::vector<MessageList::Key> MessageList::keysWithId(const QString& id) const {
  return all(byId_, id);
}

std::vector<MessageList::Key> MessageList::keysWithClientId(const QString& clientId) const {
  if (clientId.isEmpty()) return {};
  return all(byClientId_, clientId);
}

MessageList MessageList::inserted(Key key, ChatMessage message) const {
  MessageList next = *this;
  // Pairs with one id differ by key, so two entries sharing an id are both indexed.
  next.byId_ = next.byId_.set({message.id, key}, true);
  if (const QString cid = clientIdOf(message); !cid.isEmpty()) {
    next.byClientId_ = next.byClientId_.set({cid, key}, true);
  }
  next.items_ = next.items_.set(key, std::move(message));
  return next;
}

MessageList MessageList::appended(ChatMessage message) const {
  MessageList next = inserted(nextBack_, std::move(message));
  ++next.nextBack_;
  return next;
}

// Walked back to front so each takes the next lower key: older [A,B,C] with nextFront_ -1 gives C
// -1, B -2, A -3, keeping A<B<C before every existing key.
MessageList MessageList::prepended(const QList<ChatMessage>& older) const {
  MessageList next = *this;
  for (auto it = older.crbegin(); it != older.crend(); ++it) {
    next = next.inserted(next.nextFront_, *it);
    --next.nextFront_;
  }
  return next;
}

MessageList MessageList::replaced(Key key, ChatMessage message) const {
  // Removing first drops the old id and client id pairs from the indexes; the key, and so the
  // position, stays.
  return removed(key).inserted(key, std::move(message));
}

MessageList MessageList::removed(Key key) const {
  const ChatMessage* old = items_.find(key);
  // An unknown key returns the list unchanged.
  if (!old) return *this;
  MessageList next = *this;
  next.byId_ = next.byId_.erase({old->id, key});
  if (const QString cid = clientIdOf(*old); !cid.isEmpty()) {
    next.byClientId_ = next.byClientId_.erase({cid, key});
  }
  next.items_ = next.items_.erase(key);
  return next;
}

MessageList MessageList::removedId(const QString& id) const {
  MessageList next = *this;
  // Every entry with the id goes; keys are collected from the current list before any removal.
  for (Key key : keysWithId(id)) next = next.removed(key);
  return next;
}

}  // namespace qorvel
