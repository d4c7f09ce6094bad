#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QListView>
#include <QPointer>
#include <QTimer>

class QVariantAnimation;

namespace qorvel {

class MessageImages;
class MessageListModel;
class MessageRowDelegate;
struct MessageRowLayout;

// The scrolling list of a channel's messages: rows painted by the row delegate, oldest at
// the top. It tells what the user pressed on a row; the screen decides what follows.
class MessageListView : public QListView {
  Q_OBJECT

 public:
  static constexpr int kAnimationMs = 220;

  MessageListView(MessageListModel* model, MessageImages* images, QWidget* parent = nullptr);
  ~MessageListView() override;

  MessageListModel* messageModel() const { return model_; }
  MessageRowDelegate* rowDelegate() const { return delegate_; }

  // Lays out rows that changed since the last layout now, instead of on the next turn.
  void ensureLayout();
  int offset() const;
  int maxOffset() const;
  int distanceToEnd() const { return maxOffset() - offset(); }
  void jumpTo(int offset);
  // Scrolls to the end in 220 ms, easing out.
  void animateToEnd();
  bool animating() const;

  // The row's rectangle in viewport coordinates and its layout (tests press its parts).
  QRect rowRect(int row) const;
  MessageRowLayout rowLayout(int row) const;

 signals:
  void retryRequested(const QString& messageId);
  void reactionPressed(const QString& messageId, const QString& emoji, bool mine);
  void imagePressed(const QString& url, bool gif);
  void actionsRequested(const QString& messageId);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  qreal appearProgress(int row);
  qreal hoverProgress(int row) const;
  void setHovered(const QString& id);
  void onPictureChanged(const QString& url);
  void keepPicturesNear(int first, int last);
  void tick();
  void openActions(int row);

  MessageListModel* model_;
  MessageImages* images_;
  MessageRowDelegate* delegate_;
  QElapsedTimer clock_;
  QHash<QString, qint64> appearing_;  // rows still coming in: when each was first painted
  QString hovered_;
  qint64 hoveredSince_ = 0;
  QString unhovered_;
  qint64 unhoveredSince_ = 0;
  QTimer frame_;
  QTimer longPress_;
  int pressedRow_ = -1;
  QVariantAnimation* scroll_ = nullptr;
};

}  // namespace qorvel
