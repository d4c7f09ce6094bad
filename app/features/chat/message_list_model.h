#pragma once

#include "features/chat/message_store.h"

#include <QAbstractListModel>
#include <QPointer>

#include <deque>

namespace qorvel {

// The rows of the message list, one per loaded message, keyed by message id. It follows
// the store's row changes one by one and never resets, so a view keeps its place; each
// row is the store's row of the same number, read in place. A row whose id changes (an
// optimistic message replaced by the server's copy) leaves and comes back as a new row.
class MessageListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role { IdRole = Qt::UserRole + 1 };

  // What a row keeps of its own, 8 bytes: its height at the model's measured width, a
  // stamp that changes whenever what the row shows may have changed (painters key their
  // caches on it), and whether it has been shown (its entrance runs once).
  struct Row {
    qint32 height = -1;  // -1: not measured at the current width
    quint32 stamp : 31 = 0;
    quint32 appeared : 1 = 0;
  };

  explicit MessageListModel(const MessageStore& store, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  const Row& row(int row) const { return rows_[std::size_t(row)]; }
  // Heights are known at one width for all rows; another width forgets them all.
  int measuredWidth() const { return width_; }
  void setMeasuredWidth(int width) const;
  void setHeight(int row, int height) const { rows_[std::size_t(row)].height = height; }
  void setAppeared(int row) const { rows_[std::size_t(row)].appeared = 1; }
  const StoredMessage& message(int row) const {
    return store_->at(gap_ >= 0 && row >= gap_ ? row + 1 : row);
  }
  std::optional<int> rowOfId(const QString& id) const;
  // Heights measured at an old width or of an image that changed size are measured again.
  void forgetHeight(int row);

 private:
  void onInserted(int first, int count);
  void onReplaced(int row, bool sameId);
  void onRemoved(int first, int count);
  Row freshRow();

  QPointer<const MessageStore> store_;
  mutable std::deque<Row> rows_;
  mutable int width_ = -1;
  quint32 nextStamp_ = 0;
  int gap_ = -1;  // while a row whose id changed is shown leaving: its number in the store
};

}  // namespace qorvel
