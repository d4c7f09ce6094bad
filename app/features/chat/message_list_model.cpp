#include "features/chat/message_list_model.h"

#include "features/chat/image_viewer.h"

#include <vector>

namespace qorvel {

MessageListModel::MessageListModel(const MessageStore& store, QObject* parent)
    : QAbstractListModel(parent), store_(&store) {
  for (int i = 0; i < store.size(); ++i) rows_.push_back(Row{store.rowPointer(i)});
  connect(&store, &MessageStore::rowsInserted, this, &MessageListModel::onInserted);
  connect(&store, &MessageStore::rowReplaced, this, &MessageListModel::onReplaced);
  connect(&store, &MessageStore::rowsRemoved, this, &MessageListModel::onRemoved);
}

int MessageListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size())) return {};
  const StoredMessage& m = *rows_[std::size_t(index.row())].message;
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
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].message->id() == id) return int(i);
  }
  return std::nullopt;
}

void MessageListModel::forgetHeight(int row) {
  if (row < 0 || row >= int(rows_.size())) return;
  rows_[std::size_t(row)].width = -1;
}

void MessageListModel::onInserted(int first, int count) {
  beginInsertRows({}, first, first + count - 1);
  std::vector<Row> added;
  added.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i) added.push_back(Row{store_->rowPointer(first + i)});
  // A page of older messages goes in at the front: a deque takes it in time of the page.
  rows_.insert(rows_.begin() + first, std::make_move_iterator(added.begin()),
               std::make_move_iterator(added.end()));
  endInsertRows();
}

void MessageListModel::onReplaced(int row) {
  StoredMessagePtr next = store_->rowPointer(row);
  if (next->id() != rows_[std::size_t(row)].message->id()) {
    // Another id is another row.
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
    beginInsertRows({}, row, row);
    rows_.insert(rows_.begin() + row, Row{std::move(next)});
    endInsertRows();
    return;
  }
  rows_[std::size_t(row)] = Row{std::move(next)};
  const QModelIndex at = index(row);
  emit dataChanged(at, at);
}

void MessageListModel::onRemoved(int first, int count) {
  beginRemoveRows({}, first, first + count - 1);
  rows_.erase(rows_.begin() + first, rows_.begin() + first + count);
  endRemoveRows();
}

}  // namespace qorvel
