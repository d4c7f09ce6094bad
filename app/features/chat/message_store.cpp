#include "features/chat/message_store.h"

#include <algorithm>

namespace qorvel {

namespace {

// Beyond this many holes, keys are given out anew so that finding a row stays cheap.
constexpr std::size_t kMaxHoles = 64;

const QString& clientIdText(const std::optional<QString>& clientId) {
  static const QString none;
  return clientId ? *clientId : none;
}

bool hasExtras(const ChatMessage& m) {
  return m.imageUrl || m.imageMime || m.imageWidth || m.imageHeight || m.replyTo ||
         !m.reactions.isEmpty() || m.editedAt || m.pinnedAt;
}

bool sameAuthor(const StoredMessage::Author& a, const ChatMessage& m) {
  return a.name == m.authorName && a.avatarUrl == m.authorAvatarUrl && a.id == m.authorId;
}

// Equal texts share one buffer.
void share(QString& text, const QString& with) {
  if (text == with) text = with;
}
void share(std::optional<QString>& text, const std::optional<QString>& with) {
  if (text && with && *text == *with) *text = *with;
}

}  // namespace

const std::optional<QString>& StoredMessage::imageUrl() const {
  static const std::optional<QString> none;
  return extras_ ? extras_->imageUrl : none;
}

const std::optional<QString>& StoredMessage::imageMime() const {
  static const std::optional<QString> none;
  return extras_ ? extras_->imageMime : none;
}

ChatMessage StoredMessage::message() const {
  ChatMessage m;
  m.id = id_;
  m.channelId = channelId_;
  m.authorName = author_->name;
  m.authorAvatarUrl = author_->avatarUrl;
  m.authorId = author_->id;
  m.body = body_;
  m.createdAt = createdAt_;
  m.pending = pending_;
  m.failed = failed_;
  m.clientId = clientId_;
  if (extras_) {
    m.imageUrl = extras_->imageUrl;
    m.imageMime = extras_->imageMime;
    m.imageWidth = extras_->imageWidth;
    m.imageHeight = extras_->imageHeight;
    m.replyTo = extras_->replyTo;
    m.reactions = extras_->reactions;
    m.editedAt = extras_->editedAt;
    m.pinnedAt = extras_->pinnedAt;
  }
  return m;
}

// ---- the state's handle -------------------------------------------------------

ChatMessage MessageList::at(int row) const {
  return store_->at(row).message();
}

QList<ChatMessage> MessageList::toList() const {
  QList<ChatMessage> out;
  if (!store_) return out;
  out.reserve(store_->size());
  for (int row = 0; row < store_->size(); ++row) out.append(store_->at(row).message());
  return out;
}

QStringList MessageList::ids() const {
  QStringList out;
  if (!store_) return out;
  out.reserve(store_->size());
  for (int row = 0; row < store_->size(); ++row) out.append(store_->at(row).id());
  return out;
}

std::shared_ptr<const MessageSnapshot> MessageList::snapshot() const {
  if (!store_) return std::make_shared<const MessageSnapshot>();
  return store_->snapshot();
}

// ---- the store ----------------------------------------------------------------

MessageStore::MessageStore() = default;
MessageStore::~MessageStore() = default;

MessageList MessageStore::view() const {
  MessageList list;
  list.store_ = shared_from_this();
  list.version_ = version_;
  list.size_ = size();
  return list;
}

std::shared_ptr<const MessageSnapshot> MessageStore::snapshot() const {
  if (!snapshot_) {
    auto snapshot = std::make_shared<MessageSnapshot>();
    snapshot->rows_.assign(rows_.begin(), rows_.end());
    snapshot_ = std::move(snapshot);
  }
  return snapshot_;
}

void MessageStore::changed() {
  ++version_;
  snapshot_.reset();
}

int MessageStore::rowOf(qint64 key) const {
  const auto below = std::lower_bound(holes_.begin(), holes_.end(), key) - holes_.begin();
  return int(key - firstKey_ - below);
}

qint64 MessageStore::keyOf(int row) const {
  qint64 key = firstKey_ + row;
  for (qint64 hole : holes_) {
    if (hole > key) break;
    ++key;
  }
  return key;
}

std::optional<int> MessageStore::firstWithId(const QString& id) const {
  const auto it = byId_.constFind(id);
  if (it == byId_.cend()) return std::nullopt;
  return rowOf(it->key);
}

std::optional<int> MessageStore::firstWithClientId(const QString& clientId) const {
  if (clientId.isEmpty()) return std::nullopt;
  const auto it = byClientId_.constFind(clientId);
  if (it == byClientId_.cend()) return std::nullopt;
  return rowOf(it->key);
}

std::vector<int> MessageStore::rowsOf(const Index& index, const QString& text,
                                      bool byClientId) const {
  std::vector<int> rows;
  const auto it = index.constFind(text);
  if (it == index.cend()) return rows;
  int row = rowOf(it->key);
  rows.push_back(row);
  // Repeated texts are rare: the others are found by walking on from the first.
  for (++row; int(rows.size()) < it->count && row < size(); ++row) {
    const StoredMessage& m = at(row);
    if ((byClientId ? clientIdText(m.clientId_) : m.id_) == text) rows.push_back(row);
  }
  return rows;
}

std::vector<int> MessageStore::rowsWithId(const QString& id) const {
  return rowsOf(byId_, id, false);
}

std::vector<int> MessageStore::rowsWithClientId(const QString& clientId) const {
  if (clientId.isEmpty()) return {};
  return rowsOf(byClientId_, clientId, true);
}

void MessageStore::addTo(Index& index, const QString& text, qint64 key) {
  if (text.isEmpty() && &index == &byClientId_) return;
  Slot& slot = index[text];
  if (slot.count++ == 0 || key < slot.key) slot.key = key;
}

void MessageStore::removeFrom(Index& index, const QString& text, int row, qint64 key,
                              bool byClientId) {
  const auto it = index.find(text);
  if (it == index.end()) return;
  if (--it->count == 0) {
    index.erase(it);
    return;
  }
  if (it->key != key) return;
  for (int next = row + 1; next < size(); ++next) {
    const StoredMessage& m = at(next);
    if ((byClientId ? clientIdText(m.clientId_) : m.id_) == text) {
      it->key = keyOf(next);
      return;
    }
  }
}

void MessageStore::indexRow(qint64 key, const StoredMessage& m) {
  addTo(byId_, m.id_, key);
  addTo(byClientId_, clientIdText(m.clientId_), key);
}

void MessageStore::unindexRow(int row, qint64 key, const StoredMessage& m) {
  removeFrom(byId_, m.id_, row, key, false);
  if (const QString& cid = clientIdText(m.clientId_); !cid.isEmpty()) {
    removeFrom(byClientId_, cid, row, key, true);
  }
}

void MessageStore::renumber() {
  holes_.clear();
  firstKey_ = 0;
  nextKey_ = size();
  byId_.clear();
  byClientId_.clear();
  byId_.reserve(size());
  for (int row = 0; row < size(); ++row) indexRow(row, at(row));
}

std::shared_ptr<const StoredMessage::Author> MessageStore::author(const ChatMessage& m) {
  const QString& key = m.authorId ? *m.authorId : m.authorName;
  auto& known = authors_[key];
  if (!known || !sameAuthor(*known, m)) {
    known = std::make_shared<const StoredMessage::Author>(
        StoredMessage::Author{m.authorName, m.authorAvatarUrl, m.authorId});
  }
  return known;
}

StoredMessagePtr MessageStore::store(ChatMessage&& m, const StoredMessage* previous) {
  auto stored = std::make_shared<StoredMessage>();
  if (previous) {
    share(m.id, previous->id_);
    share(m.clientId, previous->clientId_);
    share(m.body, previous->body_);
    share(m.channelId, previous->channelId_);
  }
  stored->author_ = author(m);
  stored->id_ = std::move(m.id);
  stored->channelId_ = std::move(m.channelId);
  stored->body_ = std::move(m.body);
  stored->clientId_ = std::move(m.clientId);
  stored->createdAt_ = m.createdAt;
  stored->pending_ = m.pending;
  stored->failed_ = m.failed;
  if (hasExtras(m)) {
    if (previous && previous->extras_) {
      const StoredMessage::Extras& e = *previous->extras_;
      if (e.imageUrl == m.imageUrl && e.imageMime == m.imageMime &&
          e.imageWidth == m.imageWidth && e.imageHeight == m.imageHeight &&
          e.reactions == m.reactions && e.editedAt == m.editedAt && e.pinnedAt == m.pinnedAt &&
          e.replyTo == m.replyTo) {
        stored->extras_ = previous->extras_;
      }
    }
    if (!stored->extras_) {
      stored->extras_ = std::make_shared<const StoredMessage::Extras>(StoredMessage::Extras{
          std::move(m.imageUrl), std::move(m.imageMime), m.imageWidth, m.imageHeight,
          std::move(m.replyTo), std::move(m.reactions), m.editedAt, m.pinnedAt});
    }
  }
  return stored;
}

void MessageStore::clear() {
  const int count = size();
  rows_.clear();
  holes_.clear();
  firstKey_ = nextKey_ = 0;
  byId_.clear();
  byClientId_.clear();
  authors_.clear();
  changed();
  if (count > 0) emit rowsRemoved(0, count);
}

void MessageStore::assign(const QList<ChatMessage>& messages) {
  clear();
  if (messages.isEmpty()) return;
  byId_.reserve(messages.size());
  for (const ChatMessage& m : messages) {
    const qint64 key = nextKey_++;
    rows_.push_back(store(ChatMessage(m), nullptr));
    indexRow(key, *rows_.back());
  }
  changed();
  emit rowsInserted(0, size());
}

void MessageStore::append(ChatMessage message) {
  const qint64 key = nextKey_++;
  rows_.push_back(store(std::move(message), nullptr));
  indexRow(key, *rows_.back());
  changed();
  emit rowsInserted(size() - 1, 1);
}

void MessageStore::prepend(const QList<ChatMessage>& older) {
  if (older.isEmpty()) return;
  for (auto it = older.crbegin(); it != older.crend(); ++it) {
    const qint64 key = --firstKey_;
    rows_.push_front(store(ChatMessage(*it), nullptr));
    indexRow(key, *rows_.front());
  }
  changed();
  emit rowsInserted(0, int(older.size()));
}

void MessageStore::replace(int row, ChatMessage message) {
  const qint64 key = keyOf(row);
  const StoredMessagePtr old = rows_[std::size_t(row)];
  StoredMessagePtr next = store(std::move(message), old.get());
  const bool reindex = next->id_ != old->id_ || next->clientId_ != old->clientId_;
  if (reindex) unindexRow(row, key, *old);
  rows_[std::size_t(row)] = std::move(next);
  if (reindex) indexRow(key, *rows_[std::size_t(row)]);
  changed();
  emit rowReplaced(row);
}

void MessageStore::remove(int row) {
  const qint64 key = keyOf(row);
  unindexRow(row, key, at(row));
  rows_.erase(rows_.begin() + row);
  holes_.insert(std::upper_bound(holes_.begin(), holes_.end(), key), key);
  if (holes_.size() > kMaxHoles) renumber();
  changed();
  emit rowsRemoved(row, 1);
}

int MessageStore::removeId(const QString& id) {
  const std::vector<int> rows = rowsWithId(id);
  for (auto it = rows.crbegin(); it != rows.crend(); ++it) remove(*it);
  return int(rows.size());
}

}  // namespace qorvel
