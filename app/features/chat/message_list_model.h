#pragma once

#include "features/chat/message_store.h"

#include <QAbstractListModel>
#include <QPointer>

#include <deque>

namespace qorvel {

// The rows of the message list, one per loaded message, keyed by message id. It follows
// the store's row changes one by one and never resets, so a view keeps its place. A row
// whose id changes (an optimistic message replaced by the server's copy) leaves and comes
// back as a new row.
class MessageListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role { IdRole = Qt::UserRole + 1 };

  // What a row keeps besides its message: its height at the width it was last measured.
  struct Row {
    StoredMessagePtr message;
    mutable int width = -1;
    mutable int height = 0;
  };

  explicit MessageListModel(const MessageStore& store, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  const Row& row(int row) const { return rows_[std::size_t(row)]; }
  std::optional<int> rowOfId(const QString& id) const;
  // Heights measured at an old width or of an image that changed size are measured again.
  void forgetHeight(int row);

 private:
  void onInserted(int first, int count);
  void onReplaced(int row);
  void onRemoved(int first, int count);

  QPointer<const MessageStore> store_;
  std::deque<Row> rows_;
};

}  // namespace qorvel
