#pragma once

#include <QAbstractItemDelegate>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QDateTime;

namespace qorvel {

class MessageImages;
class MessageListModel;
class StoredMessage;

// Where each part of one message row lies, relative to the row's top left.
struct MessageRowLayout {
  struct Chip {
    QRect rect;
    QString emoji;
    QString text;
    bool me = false;
  };
  int height = 0;  // the row with the gap under it
  QRect card;
  QRect avatar;
  QRect header;
  QRect quote;
  QRect body;
  QRect bodyCut;  // the note under a body shown cut
  QRect image;
  std::vector<Chip> chips;
  QRect status;
  QRect retry;
};

// Paints message rows straight from the stored messages and tells their heights. Heights
// are kept by the model per row at one width; what painting a row needs (its laid-out
// texts) is kept only for the rows of the last frames and let go when they scroll away.
class MessageRowDelegate : public QAbstractItemDelegate {
  Q_OBJECT

 public:
  // Limits of a message image, in logical pixels.
  static constexpr int kImageMaxWidth = 420;
  static constexpr int kImageMaxHeight = 320;
  static constexpr int kImageDecodeWidth = 1280;

  explicit MessageRowDelegate(MessageImages* images, QObject* parent = nullptr);
  ~MessageRowDelegate() override;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  MessageRowLayout layout(const StoredMessage& message, int width) const;
  // How many rows were laid out to learn their height (benchmarks and tests).
  int measureCount() const { return measures_; }
  // How many rows are held ready to paint (benchmarks and tests).
  int preparedCount() const { return int(prepared_.size()); }

  // Around each paint of the view: after one that covered the whole viewport, rows it did
  // not paint let go of what they held. Returns the first and last row painted (-1: none).
  void beginFrame() const;
  std::pair<int, int> endFrame(bool wholeViewport) const;

  // The view's share of a row's look: 0..1 of the hover colour and of the entrance.
  std::function<qreal(int row)> hoverProgress;
  std::function<qreal(int row)> appearProgress;
  qreal devicePixelRatio = 1.0;
  // The width every row is laid out at (the view's, less its spacing); 0: the item's own.
  int rowWidth = 0;

 private:
  struct Prepared;

  MessageRowLayout layOut(const StoredMessage& message, int width, Prepared* keep) const;
  const Prepared& prepared(const MessageListModel& model, int row, int width) const;
  QSize imageBox(const StoredMessage& message, int columnWidth) const;
  QSize imageBounds() const;

  MessageImages* images_;
  mutable int measures_ = 0;
  mutable std::unordered_map<quint32, std::unique_ptr<Prepared>> prepared_;  // by row stamp
  mutable quint64 frame_ = 0;
  mutable int firstPainted_ = -1;
  mutable int lastPainted_ = -1;
};

// "HH:mm" in local time.
QString messageTimeText(const QDateTime& time);

}  // namespace qorvel
