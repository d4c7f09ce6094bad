#pragma once

#include "core/models/chat_message.h"

#include <QAbstractItemDelegate>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QRect>

#include <functional>
#include <vector>

namespace qorvel {

class ImageLoader;
class StoredMessage;

// The pictures of the message list (message images and avatars), loaded once per address
// through the shared image loader, whatever happens to the records that show them.
class MessageImages : public QObject {
  Q_OBJECT

 public:
  enum class Status { none, loading, loaded, failed };
  struct Entry {
    Status status = Status::none;
    QImage image;
  };

  explicit MessageImages(QObject* parent = nullptr);
  void setLoader(ImageLoader* loader);

  // What is known of the picture at `url` decoded to fit `bounds` (device pixels); asks
  // for it the first time. An address that is not http or https fails without a request.
  const Entry& picture(const QString& url, QSize bounds);
  // What is known of a message picture, without asking for it.
  const Entry& known(const QString& url) const;
  // The same for a round avatar covering `size`.
  const Entry& avatar(const QString& url, QSize size);

 signals:
  void changed(const QString& url);

 private:
  const Entry& request(const QString& key, const QString& url, QSize size, bool contain);

  QPointer<ImageLoader> loader_;
  QHash<QString, Entry> entries_;
};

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

// Paints message rows and tells their heights; heights are kept per message version and
// width, so rows are measured again only when their record or the width changes.
class MessageRowDelegate : public QAbstractItemDelegate {
  Q_OBJECT

 public:
  // Limits of a message image, in logical pixels.
  static constexpr int kImageMaxWidth = 420;
  static constexpr int kImageMaxHeight = 320;
  static constexpr int kImageDecodeWidth = 1280;

  explicit MessageRowDelegate(MessageImages* images, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  MessageRowLayout layout(const StoredMessage& message, int width) const;
  // How many rows were laid out to learn their height (benchmarks and tests).
  int measureCount() const { return measures_; }

  // The view's share of a row's look: 0..1 of the hover colour and of the entrance.
  std::function<qreal(const QString& id)> hoverProgress;
  std::function<qreal(const QString& id)> appearProgress;
  qreal devicePixelRatio = 1.0;
  // The width every row is laid out at (the view's, less its spacing); 0: the item's own.
  int rowWidth = 0;

 private:
  QSize imageBox(const StoredMessage& message, int columnWidth) const;
  QSize imageBounds() const;

  MessageImages* images_;
  mutable int measures_ = 0;
};

// "HH:mm" in local time.
QString messageTimeText(const QDateTime& time);

}  // namespace qorvel
