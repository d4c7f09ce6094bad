/*
 * Holds a channel's messages as rows in display order and finds rows by id or client id through
 * two open-addressing hash tables of 32-bit keys. Appends take nextKey_, prepends count firstKey_
 * down, and each removed key joins the sorted holes_. rowOf and keyOf turn keys into rows and
 * back, so index entries stay put when rows shift. Too many holes, or keys near the limit,
 * renumber everything. Authors and the optional extras are shared const objects. Each change sends
 * its signals around the edit and calls changed(), which bumps version_ and drops the cached
 * snapshot.
 */
#include "features/chat/message_store.h"

#include <QHashFunctions>

#include <algorithm>

namespace qorvel {

namespace {

// Beyond this many holes, keys are given out anew so that finding a row stays cheap.
constexpr std::size_t kMaxHoles = 64;
// Keys stay well inside 32 bits; near either end they are given out anew.
constexpr qint64 kKeyLimit = std::numeric_limits<qint32>::max() - 1;

const QString& clientIdText(const std::optional<QString>& clientId) {
  // A missing client id reads as an empty string, and indexRow never indexes an empty one.
  static const QString none;
  return clientId ? *clientId : none;
}

// Texts shared by the readers' caches (authors, channel ids) are equal by their buffer:
// no need to read the characters.
bool sameText(const QString& a, const QString& b) {
  // Sizes are compared first, then the buffers' addresses, and the characters are read only when
  // both differ.
  return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}
bool sameText(const std::optional<QString>& a, const std::optional<QString>& b) {
  // Two absent values are equal; one absent and one present are not.
  return a.has_value() == b.has_value() && (!a || sameText(*a, *b));
}

bool hasExtras(const ChatMessage& m) {
  // Any of these fields set means the row needs an Extras object; a message with none leaves
  // extras_ null.
  return m.imageUrl || m.imageMime || m.imageWidth || m.imageHeight || m.replyTo ||
         !m.reactions.isEmpty() || m.editedAt || m.pinnedAt;
}

bool sameAuthor(const StoredMessage::Author& a, const ChatMessage& m) {
  return sameText(a.name, m.authorName) && sameText(a.avatarUrl, m.authorAvatarUrl) &&
         sameText(a.id, m.authorId);
}

bool sameExtras(const StoredMessage::Extras& e, const ChatMessage& m) {
  return e.imageUrl == m.imageUrl && e.imageMime == m.imageMime &&
         e.imageWidth == m.imageWidth && e.imageHeight == m.imageHeight &&
         e.reactions == m.reactions && e.editedAt == m.editedAt && e.pinnedAt == m.pinnedAt &&
         e.replyTo == m.replyTo;
}

// The row's text is kept when the new one is equal: the new copy's buffer goes instead.
void keepOrTake(QString& stored, QString&& text) {
  if (!sameText(stored, text)) stored = std::move(text);
}
void keepOrTake(std::optional<QString>& stored, std::optional<QString>&& text) {
  // Keeps the stored text when both are present and equal; in every other case, both absent
  // included, the new value is taken.
  if (stored && text && sameText(*stored, *text)) return;
  stored = std::move(text);
}

}  // namespace

const std::optional<QString>& StoredMessage::imageUrl() const {
  static const std::optional<QString> none;
  // With no extras, these getters return a reference to a static empty value, so callers always
  // get a valid reference.
  return extras_ ? extras_->imageUrl : none;
}

const std::optional<QString>& StoredMessage::imageMime() const {
  static const std::optional<QString> none;
  return extras_ ? extras_->imageMime : none;
}

const std::optional<MessageReply>& StoredMessage::replyTo() const {
  static const std::optional<MessageReply> none;
  return extras_ ? extras_->replyTo : none;
}

const QList<MessageReaction>& StoredMessage::reactions() const {
  static const QList<MessageReaction> none;
  return extras_ ? extras_->reactions : none;
}

const std::optional<QDateTime>& StoredMessage::editedAt() const {
  static const std::optional<QDateTime> none;
  return extras_ ? extras_->editedAt : none;
}

ChatMessage StoredMessage::message() const {
  // Builds a full copy; the extra fields keep their defaults when extras_ is null.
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
  // A handle without a store reads as an empty list.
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

// ---- the index ----------------------------------------------------------------

quint32 MessageTextIndex::hashOf(const QString& text) {
  // The process's seed, taken once (stored hashes must stay valid): texts chosen by other
  // users cannot be made to collide, and Qt hashes fastest with a seed.
  static const std::size_t seed = std::max<std::size_t>(1, size_t(QHashSeed::globalSeed()));
  const std::size_t h = qHash(QStringView(text), seed);
  // Folds the hash to 32 bits by XORing its two halves, so both halves count when size_t is 64
  // bits wide.
  return quint32(h ^ (h >> 32));
}

void MessageTextIndex::grow(std::size_t capacity) {
  std::vector<Entry> old = std::move(slots_);
  // Rehashes each old entry by linear probing from hash & mask_; the capacity must be a power of
  // two. With 16 slots the mask is 15, so a hash of 0x23 starts at slot 3.
  slots_.assign(capacity, Entry{});
  mask_ = capacity - 1;
  for (const Entry& e : old) {
    if (e.key == kEmpty) continue;
    std::size_t i = e.hash & mask_;
    while (slots_[i].key != kEmpty) i = (i + 1) & mask_;
    slots_[i] = e;
  }
}

void MessageTextIndex::reserve(std::size_t count) {
  std::size_t capacity = std::max<std::size_t>(16, slots_.size());
  while (capacity < count * 2) capacity *= 2;
  // The start is never below the current size, so the table never shrinks here.
  if (capacity != slots_.size()) grow(capacity);
}

void MessageTextIndex::insert(quint32 hash, qint32 key) {
  // At most half full: probes stay short, and a miss ends at an empty entry soon.
  if ((used_ + 1) * 2 > slots_.size()) grow(std::max<std::size_t>(16, slots_.size() * 2));
  std::size_t i = hash & mask_;
  while (slots_[i].key != kEmpty) i = (i + 1) & mask_;
  slots_[i] = Entry{hash, key};
  ++used_;
}

void MessageTextIndex::erase(quint32 hash, qint32 key) {
  if (slots_.empty()) return;
  std::size_t i = hash & mask_;
  // Probes until the entry is found; reaching an empty slot means it is absent, and nothing
  // changes.
  for (;; i = (i + 1) & mask_) {
    const Entry& e = slots_[i];
    if (e.key == kEmpty) return;
    if (e.hash == hash && e.key == key) break;
  }
  // Entries after it whose probe passed through it move back, so no probe stops early.
  for (std::size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
    const Entry& e = slots_[j];
    if (e.key == kEmpty) break;
    const std::size_t home = e.hash & mask_;
    // It stays when its home lies cyclically in (i, j].
    const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
    if (stays) continue;
    slots_[i] = e;
    i = j;
  }
  // The last slot emptied by the shifting is cleared.
  slots_[i] = Entry{};
  --used_;
}

void MessageTextIndex::clear() {
  // Frees the slots; the next insert grows the table to 16.
  slots_.clear();
  mask_ = 0;
  used_ = 0;
}

// ---- the store ----------------------------------------------------------------

MessageStore::MessageStore() = default;
MessageStore::~MessageStore() = default;

MessageList MessageStore::view() const {
  MessageList list;
  // The store must be owned by a shared_ptr. The handle records the version and size at this
  // moment.
  list.store_ = shared_from_this();
  list.version_ = version_;
  list.size_ = size();
  return list;
}

MessageList MessageStore::viewOf(const std::shared_ptr<MessageStore>& store) {
  MessageList list;
  list.store_ = store;
  list.version_ = store->version_;
  list.size_ = store->size();
  return list;
}

void MessageStore::refresh(MessageList& list, const std::shared_ptr<MessageStore>& store) {
  if (list.store_ != store) list.store_ = store;
  // Brings the handle up to the store's current version and size.
  list.version_ = store->version_;
  list.size_ = store->size();
}

std::shared_ptr<const MessageSnapshot> MessageStore::snapshot() const {
  // Built only when asked for and shared by all callers until changed() drops it. Snapshots
  // already handed out are separate objects and stay as they were.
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
  // With no holes, the row is key − firstKey_. Otherwise the holes below the key are subtracted:
  // with firstKey_ −2 and holes {0, 3}, key 5 gives 5 + 2 − 2 = 5.
  if (holes_.empty()) return int(key - firstKey_);
  const auto below = std::lower_bound(holes_.begin(), holes_.end(), key) - holes_.begin();
  return int(key - firstKey_ - below);
}

qint64 MessageStore::keyOf(int row) const {
  // The inverse of rowOf: each hole at or below the running key pushes it up by one. With
  // firstKey_ −2 and holes {0, 3}, row 2 starts at 0, steps over hole 0 to 1, and stops at hole 3,
  // giving key 1.
  qint64 key = firstKey_ + row;
  for (qint64 hole : holes_) {
    if (hole > key) break;
    ++key;
  }
  return key;
}

bool MessageStore::holds(qint32 key, const QString& text, bool byClientId) const {
  // Hashes can collide, so each candidate key is checked against the real text.
  const StoredMessage& m = at(rowOf(key));
  return (byClientId ? clientIdText(m.clientId_) : m.id_) == text;
}

std::optional<int> MessageStore::first(const MessageTextIndex& index, const QString& text,
                                       bool byClientId) const {
  std::optional<qint32> found;
  index.forEach(
      MessageTextIndex::hashOf(text), [&](qint32 key) { return holds(key, text, byClientId); },
      [&](qint32 key) {
        // The smallest key is the topmost row, because keys rise with row order.
        if (!found || key < *found) found = key;
      });
  if (!found) return std::nullopt;
  return rowOf(*found);
}

std::vector<int> MessageStore::rowsOf(const MessageTextIndex& index, const QString& text,
                                      bool byClientId) const {
  std::vector<int> rows;
  index.forEach(
      MessageTextIndex::hashOf(text), [&](qint32 key) { return holds(key, text, byClientId); },
      [&](qint32 key) { rows.push_back(rowOf(key)); });
  // Row numbers are returned in ascending order.
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::optional<int> MessageStore::firstWithId(const QString& id) const {
  return first(byId_, id, false);
}

std::optional<int> MessageStore::firstWithIdOrClientId(const QString& id,
                                                       const QString& clientId) const {
  // Both tables are asked for their entries before either is probed: in a long list
  // both are likely cache misses, and this way they overlap.
  const quint32 idHash = MessageTextIndex::hashOf(id);
  // An empty client id is never indexed, so its table is skipped, and the hash of 0 goes unused.
  const quint32 clientHash = clientId.isEmpty() ? 0 : MessageTextIndex::hashOf(clientId);
  byId_.prefetch(idHash);
  if (!clientId.isEmpty()) byClientId_.prefetch(clientHash);
  std::optional<qint32> found;
  // Keeps the smallest key found in either table, so the earliest row matching either text wins.
  const auto keep = [&](qint32 key) {
    if (!found || key < *found) found = key;
  };
  byId_.forEach(idHash, [&](qint32 key) { return holds(key, id, false); }, keep);
  if (!clientId.isEmpty()) {
    byClientId_.forEach(clientHash, [&](qint32 key) { return holds(key, clientId, true); }, keep);
  }
  if (!found) return std::nullopt;
  return rowOf(*found);
}

std::optional<int> MessageStore::firstWithClientId(const QString& clientId) const {
  if (clientId.isEmpty()) return std::nullopt;
  return first(byClientId_, clientId, true);
}

std::vector<int> MessageStore::rowsWithId(const QString& id) const {
  return rowsOf(byId_, id, false);
}

std::vector<int> MessageStore::rowsWithClientId(const QString& clientId) const {
  if (clientId.isEmpty()) return {};
  return rowsOf(byClientId_, clientId, true);
}

void MessageStore::indexRow(qint64 key, const StoredMessage& m) {
  // Keys are narrowed to 32 bits; renumbering keeps them within that range.
  byId_.insert(MessageTextIndex::hashOf(m.id_), qint32(key));
  if (const QString& cid = clientIdText(m.clientId_); !cid.isEmpty()) {
    byClientId_.insert(MessageTextIndex::hashOf(cid), qint32(key));
  }
}

void MessageStore::unindexRow(qint64 key, const StoredMessage& m) {
  byId_.erase(MessageTextIndex::hashOf(m.id_), qint32(key));
  if (const QString& cid = clientIdText(m.clientId_); !cid.isEmpty()) {
    byClientId_.erase(MessageTextIndex::hashOf(cid), qint32(key));
  }
}

void MessageStore::renumber() {
  // Keys become 0 to size − 1 with no holes, and both tables are rebuilt from the rows.
  holes_.clear();
  firstKey_ = 0;
  nextKey_ = size();
  byId_.clear();
  byClientId_.clear();
  byId_.reserve(rows_.size());
  for (int row = 0; row < size(); ++row) indexRow(row, at(row));
}

void MessageStore::renumberIfFull() {
  // Checked before an append takes a key; prepend checks its own batch.
  if (nextKey_ >= kKeyLimit || firstKey_ <= -kKeyLimit) renumber();
}

std::shared_ptr<const StoredMessage::Author> MessageStore::author(const ChatMessage& m) {
  // Authors are cached by author id, or by name when there is no id. The shared object is reused
  // while the name, avatar and id all match; otherwise it is replaced, and rows already holding
  // the old one keep it.
  const QString& key = m.authorId ? *m.authorId : m.authorName;
  auto& known = authors_[key];
  if (!known || !sameAuthor(*known, m)) {
    known = std::make_shared<const StoredMessage::Author>(
        StoredMessage::Author{m.authorName, m.authorAvatarUrl, m.authorId});
  }
  return known;
}

void MessageStore::fill(StoredMessage& stored, ChatMessage&& m) {
  // The author is taken while m is still whole, before its fields are moved out.
  stored.author_ = author(m);
  stored.id_ = std::move(m.id);
  stored.channelId_ = std::move(m.channelId);
  stored.body_ = std::move(m.body);
  stored.clientId_ = std::move(m.clientId);
  stored.createdAt_ = m.createdAt;
  stored.pending_ = m.pending;
  stored.failed_ = m.failed;
  if (hasExtras(m)) {
    stored.extras_ = std::make_shared<const StoredMessage::Extras>(StoredMessage::Extras{
        std::move(m.imageUrl), std::move(m.imageMime), m.imageWidth, m.imageHeight,
        std::move(m.replyTo), std::move(m.reactions), m.editedAt, m.pinnedAt});
  } else {
    stored.extras_.reset();
  }
}

// A new version of the row's message: what did not change keeps its buffers.
void MessageStore::refill(StoredMessage& stored, ChatMessage&& m) {
  // The author is looked up again only when it differs from the row's current one.
  if (!stored.author_ || !sameAuthor(*stored.author_, m)) stored.author_ = author(m);
  keepOrTake(stored.id_, std::move(m.id));
  keepOrTake(stored.channelId_, std::move(m.channelId));
  keepOrTake(stored.body_, std::move(m.body));
  keepOrTake(stored.clientId_, std::move(m.clientId));
  stored.createdAt_ = m.createdAt;
  stored.pending_ = m.pending;
  stored.failed_ = m.failed;
  if (!hasExtras(m)) {
    stored.extras_.reset();
  } else if (!stored.extras_ || !sameExtras(*stored.extras_, m)) {
    stored.extras_ = std::make_shared<const StoredMessage::Extras>(StoredMessage::Extras{
        std::move(m.imageUrl), std::move(m.imageMime), m.imageWidth, m.imageHeight,
        std::move(m.replyTo), std::move(m.reactions), m.editedAt, m.pinnedAt});
  }
}

void MessageStore::clear() {
  const int count = size();
  // The removal signals are sent only when there were rows; the author cache is emptied as well.
  if (count > 0) emit rowsAboutToBeRemoved(0, count);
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
  emit rowsAboutToBeInserted(0, int(messages.size()));
  byId_.reserve(std::size_t(messages.size()));
  for (const ChatMessage& m : messages) {
    const qint64 key = nextKey_++;
    // Each message is copied because the list is const; since clear() reset nextKey_, the keys run
    // 0 to n − 1.
    fill(rows_.emplace_back(), ChatMessage(m));
    indexRow(key, rows_.back());
  }
  changed();
  emit rowsInserted(0, size());
}

void MessageStore::append(ChatMessage message) {
  // Renumbers before taking a key, so the key stays within 32 bits.
  renumberIfFull();
  const int row = size();
  emit rowsAboutToBeInserted(row, 1);
  const qint64 key = nextKey_++;
  fill(rows_.emplace_back(), std::move(message));
  indexRow(key, rows_.back());
  changed();
  emit rowsInserted(row, 1);
}

void MessageStore::prepend(const QList<ChatMessage>& older) {
  if (older.isEmpty()) return;
  // Renumbers first if this batch would push firstKey_ past the lower limit.
  if (firstKey_ - older.size() <= -kKeyLimit) renumber();
  emit rowsAboutToBeInserted(0, int(older.size()));
  // Walks the batch from its last message back, so each goes in front of the one after it:
  // older[0] ends at row 0 with the smallest key.
  for (auto it = older.crbegin(); it != older.crend(); ++it) {
    const qint64 key = --firstKey_;
    fill(rows_.emplace_front(), ChatMessage(*it));
    indexRow(key, rows_.front());
  }
  changed();
  emit rowsInserted(0, int(older.size()));
}

void MessageStore::replace(int row, ChatMessage message) {
  StoredMessage& stored = rows_[std::size_t(row)];
  const bool sameId = sameText(stored.id_, message.id);
  // Reindexing is needed only when the id or client id differs. The old entries are hashed from
  // the stored texts, so they are erased before refill overwrites those texts.
  const bool reindex = !sameId || !sameText(stored.clientId_, message.clientId);
  qint64 key = 0;
  if (!sameId) emit rowAboutToChangeId(row);
  if (reindex) {
    key = keyOf(row);
    unindexRow(key, stored);
  }
  refill(stored, std::move(message));
  if (reindex) indexRow(key, stored);
  changed();
  emit rowReplaced(row, sameId);
}

void MessageStore::remove(int row) {
  // The key is taken while the row is still counted.
  const qint64 key = keyOf(row);
  emit rowsAboutToBeRemoved(row, 1);
  unindexRow(key, at(row));
  rows_.erase(rows_.begin() + row);
  // The holes stay sorted. Other rows keep their keys, so their index entries stay valid while
  // rowOf shifts their row numbers.
  holes_.insert(std::upper_bound(holes_.begin(), holes_.end(), key), key);
  // More than 64 holes triggers a renumber, which keeps rowOf's search and keyOf's loop short.
  if (holes_.size() > kMaxHoles) renumber();
  changed();
  emit rowsRemoved(row, 1);
}

int MessageStore::removeId(const QString& id) {
  const std::vector<int> rows = rowsWithId(id);
  // Removes from the last row up, so the row numbers still waiting stay valid; returns how many
  // rows were removed.
  for (auto it = rows.crbegin(); it != rows.crend(); ++it) remove(*it);
  return int(rows.size());
}

}  // namespace qorvel
