#include "features/chat/message_list_model.h"

#include "features/chat/image_viewer.h"

namespace qorvel {

MessageListModel::MessageListModel(const MessageStore& store, QObject* parent)
    : QAbstractListModel(parent), store_(&store) {
  for (int i = 0; i < store.size(); ++i) rows_.push_back(freshRow());
  // The store announces before and after each change, as a model does: rows read in
  // between are the ones the view still has.
  connect(&store, &MessageStore::rowsAboutToBeInserted, this,
          [this](int first, int count) { beginInsertRows({}, first, first + count - 1); });
  connect(&store, &MessageStore::rowsInserted, this, &MessageListModel::onInserted);
  connect(&store, &MessageStore::rowAboutToChangeId, this,
          [this](int row) { beginRemoveRows({}, row, row); });
  connect(&store, &MessageStore::rowReplaced, this, &MessageListModel::onReplaced);
  connect(&store, &MessageStore::rowsAboutToBeRemoved, this,
          [this](int first, int count) { beginRemoveRows({}, first, first + count - 1); });
  connect(&store, &MessageStore::rowsRemoved, this, &MessageListModel::onRemoved);
}

int MessageListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size())) return {};
  const StoredMessage& m = message(index.row());
  switch (role) {
    case IdRole: return m.id();
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return m.body();
    case Qt::AccessibleDescriptionRole:
      if (!m.imageUrl()) return {};
      return messageImageLabel(m.imageMime() == QStringLiteral("image/gif"));
    default: return {};
  }
}

QHash<int, QByteArray> MessageListModel::roleNames() const {
  QHash<int, QByteArray> names = QAbstractListModel::roleNames();
  names.insert(IdRole, "id");
  return names;
}

std::optional<int> MessageListModel::rowOfId(const QString& id) const {
  if (gap_ >= 0) {
    for (int row = 0; row < int(rows_.size()); ++row) {
      if (message(row).id() == id) return row;
    }
    return std::nullopt;
  }
  return store_->firstWithId(id);
}

MessageListModel::Row MessageListModel::freshRow() {
  Row row;
  row.stamp = ++nextStamp_ & 0x7fffffffu;
  return row;
}

void MessageListModel::setMeasuredWidth(int width) const {
  if (width == width_) return;
  width_ = width;
  for (Row& row : rows_) row.height = -1;
}

void MessageListModel::forgetHeight(int row) {
  if (row < 0 || row >= int(rows_.size())) return;
  Row& r = rows_[std::size_t(row)];
  const quint32 appeared = r.appeared;
  r = freshRow();
  r.appeared = appeared;
}

void MessageListModel::onInserted(int first, int count) {
  // A page of older messages goes in at the front: a deque takes it in time of the page.
  rows_.insert(rows_.begin() + first, std::size_t(count), Row{});
  for (int i = first; i < first + count; ++i) rows_[std::size_t(i)] = freshRow();
  endInsertRows();
}

void MessageListModel::onReplaced(int row, bool sameId) {
  if (!sameId) {
    // Another id is another row: the old one leaves (the store already holds the new one
    // in its place, passed over meanwhile), then the new one comes.
    gap_ = row;
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
    beginInsertRows({}, row, row);
    gap_ = -1;
    rows_.insert(rows_.begin() + row, freshRow());
    endInsertRows();
    return;
  }
  forgetHeight(row);
  const QModelIndex at = index(row);
  emit dataChanged(at, at);
}

void MessageListModel::onRemoved(int first, int count) {
  rows_.erase(rows_.begin() + first, rows_.begin() + first + count);
  endRemoveRows();
}

}  // namespace qorvel
