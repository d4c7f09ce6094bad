/*
 * List view of chat messages drawn by MessageRowDelegate over a MessageListModel. Appear and hover
 * progress come from one elapsed clock and are read by the delegate through callbacks while
 * painting, with a 16 ms timer repainting while any runs. Presses are hit-tested against the
 * delegate's row layout to emit retry, reaction and image signals; a long press or context menu
 * asks for a message's actions. After each full paint MessageImages is told which pictures lie
 * within 40 rows of the painted ones, and the rest drop their pixels.
 */
#include "features/chat/message_list_view.h"

#include "features/chat/message_images.h"
#include "features/chat/message_list_model.h"
#include "features/chat/message_row_delegate.h"

#include <QContextMenuEvent>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>

namespace qorvel {

namespace {

constexpr int kHoverMs = 140;
constexpr int kLongPressMs = 500;
constexpr int kInset = 16;
// With inset 16 and spacing 6 the viewport margin is 10, a row sits 16 from the edge and
// neighbouring rows are 12 apart.
constexpr int kSpacing = 6;  // QListView puts this around every row edge: half the gap
// Pictures of rows this far from the painted ones keep their pixels.
constexpr int kPictureRows = 40;

}  // namespace

MessageListView::MessageListView(MessageListModel* model, MessageImages* images, QWidget* parent)
    : QListView(parent), model_(model), images_(images) {
  setObjectName(QStringLiteral("MessageList"));
  // No panel, frame or padding of the item views' style: the rows sit on the page.
  setProperty("flat", true);
  delegate_ = new MessageRowDelegate(images, this);
  delegate_->devicePixelRatio = devicePixelRatioF();
  // The delegate reads animation progress per row through these callbacks as it paints.
  delegate_->appearProgress = [this](int row) { return appearProgress(row); };
  delegate_->hoverProgress = [this](int row) { return hoverProgress(row); };
  setItemDelegate(delegate_);
  setModel(model);
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFocusPolicy(Qt::NoFocus);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A scroll bar that comes and goes would change the width and measure every row again.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setUniformItemSizes(false);
  setResizeMode(QListView::Adjust);
  setLayoutMode(QListView::SinglePass);
  // The gap between rows is part of each row; the list's inset is the margin around it.
  setViewportMargins(kInset - kSpacing, kInset - kSpacing, kInset - kSpacing, kInset - kSpacing);
  setSpacing(kSpacing);
  setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  verticalScrollBar()->setSingleStep(24);
  clock_.start();

  frame_.setInterval(16);
  connect(&frame_, &QTimer::timeout, this, &MessageListView::tick);
  longPress_.setSingleShot(true);
  longPress_.setInterval(kLongPressMs);
  connect(&longPress_, &QTimer::timeout, this, [this] {
    // Fires 500 ms after a press on a row unless release or a move onto another row cleared the
    // pressed row first.
    if (pressedRow_ >= 0) openActions(pressedRow_);
    pressedRow_ = -1;
  });
  connect(images_, &MessageImages::changed, this, &MessageListView::onPictureChanged);
  // Arrival at the same size changes no height, so a repaint is enough.
  connect(images_, &MessageImages::arrived, viewport(), qOverload<>(&QWidget::update));
  // A changed record may change its height.
  connect(model_, &QAbstractItemModel::dataChanged, this,
          [this] { scheduleDelayedItemsLayout(); });
}

MessageListView::~MessageListView() = default;

void MessageListView::ensureLayout() {
  executeDelayedItemsLayout();
}

int MessageListView::offset() const {
  return verticalScrollBar()->value();
}

int MessageListView::maxOffset() const {
  return verticalScrollBar()->maximum();
}

void MessageListView::jumpTo(int target) {
  // A running scroll animation is stopped so it does not pull the offset back; the target is
  // clamped to the scroll range.
  if (scroll_) scroll_->stop();
  verticalScrollBar()->setValue(std::clamp(target, 0, maxOffset()));
}

bool MessageListView::animating() const {
  return scroll_ && scroll_->state() == QAbstractAnimation::Running;
}

void MessageListView::animateToEnd() {
  // Laid out first so maxOffset includes rows just added; the one animation is reused, restarted
  // from the current offset.
  ensureLayout();
  if (!scroll_) {
    scroll_ = new QVariantAnimation(this);
    scroll_->setDuration(kAnimationMs);
    scroll_->setEasingCurve(QEasingCurve::OutCubic);
    connect(scroll_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { verticalScrollBar()->setValue(v.toInt()); });
    // The end may have moved while it ran.
    connect(scroll_, &QVariantAnimation::finished, this,
            [this] { verticalScrollBar()->setValue(maxOffset()); });
  }
  scroll_->stop();
  scroll_->setStartValue(offset());
  scroll_->setEndValue(maxOffset());
  scroll_->start();
}

QRect MessageListView::rowRect(int row) const {
  return visualRect(model_->index(row));
}

MessageRowLayout MessageListView::rowLayout(int row) const {
  // The width set on resize is preferred so hit-testing measures rows as painting does.
  const int width = delegate_->rowWidth > 0 ? delegate_->rowWidth : rowRect(row).width();
  return delegate_->layout(model_->message(row), width);
}

// Starts the first time a row is painted: the row is marked appeared and its start kept by id; a
// marked row not in appearing_ is fully in. A row replaced under a new id is a fresh row and comes
// in again. Halfway through kAnimationMs gives 0.5, and a finished row leaves the map.
qreal MessageListView::appearProgress(int row) {
  const qint64 now = clock_.elapsed();
  const QString& id = model_->message(row).id();
  auto it = appearing_.find(id);
  if (it == appearing_.end()) {
    // A row comes in once: when first painted.
    if (model_->row(row).appeared) return 1.0;
    model_->setAppeared(row);
    it = appearing_.insert(id, now);
  }
  const qreal t = std::clamp(qreal(now - *it) / kAnimationMs, 0.0, 1.0);
  if (t >= 1.0) {
    appearing_.erase(it);
    return 1.0;
  }
  if (!frame_.isActive()) frame_.start();
  return t;
}

qreal MessageListView::hoverProgress(int row) const {
  const qint64 now = clock_.elapsed();
  const QString& id = model_->message(row).id();
  // Hover fades in over 140 ms and the previous row fades out, e.g. 70 ms after leaving it reads
  // 0.5; a third hover replaces the fading row, which drops to 0.
  if (id == hovered_) return std::clamp(qreal(now - hoveredSince_) / kHoverMs, 0.0, 1.0);
  if (id == unhovered_) return std::clamp(1.0 - qreal(now - unhoveredSince_) / kHoverMs, 0.0, 1.0);
  return 0.0;
}

void MessageListView::setHovered(const QString& id) {
  if (id == hovered_) return;
  unhovered_ = hovered_;
  unhoveredSince_ = clock_.elapsed();
  hovered_ = id;
  hoveredSince_ = clock_.elapsed();
  if (!frame_.isActive()) frame_.start();
}

void MessageListView::tick() {
  viewport()->update();
  const qint64 now = clock_.elapsed();
  // Stops once both hover fades are done; rows still appearing restart the timer through
  // appearProgress on the next paint.
  bool busy = now - hoveredSince_ < kHoverMs || now - unhoveredSince_ < kHoverMs;
  // Rows still coming in keep the frames going (checked again by the next paint).
  if (!busy) frame_.stop();
}

void MessageListView::paintEvent(QPaintEvent* event) {
  delegate_->devicePixelRatio = devicePixelRatioF();
  delegate_->beginFrame();
  QListView::paintEvent(event);
  // Only a paint covering the whole viewport gives the full visible range; a partial paint would
  // name too few rows and drop pixels of visible pictures.
  const bool whole = event->rect().contains(viewport()->rect());
  const auto [first, last] = delegate_->endFrame(whole);
  if (whole) keepPicturesNear(first, last);
}

void MessageListView::keepPicturesNear(int first, int last) {
  QSet<QString> pictures;
  QSet<QString> avatars;
  // Example: painted rows 100 to 110 keep pictures of rows 60 to 150, clamped to the model.
  // Nothing painted (first below 0) names nothing, so every picture lets go.
  if (first >= 0) {
    const int from = std::max(0, first - kPictureRows);
    const int to = std::min(model_->rowCount() - 1, last + kPictureRows);
    for (int row = from; row <= to; ++row) {
      const StoredMessage& m = model_->message(row);
      if (m.imageUrl()) pictures.insert(*m.imageUrl());
      if (m.authorAvatarUrl()) avatars.insert(*m.authorAvatarUrl());
    }
  }
  images_->keepOnly(pictures, avatars);
}

void MessageListView::resizeEvent(QResizeEvent* event) {
  // Rows fill the viewport less the spacing on both sides, at least 1 pixel.
  delegate_->rowWidth = std::max(1, viewport()->width() - 2 * kSpacing);
  QListView::resizeEvent(event);
}

void MessageListView::onPictureChanged(const QString& url) {
  bool any = false;
  // Every row showing the url forgets its height, as the picture sets it; layout runs only if some
  // row used it, repaint always.
  for (int row = 0; row < model_->rowCount(); ++row) {
    if (model_->message(row).imageUrl() == url) {
      model_->forgetHeight(row);
      any = true;
    }
  }
  if (any) scheduleDelayedItemsLayout();
  viewport()->update();
}

void MessageListView::openActions(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  const StoredMessage& m = model_->message(row);
  // Messages still sending or failed have no actions.
  if (m.unconfirmed()) return;
  emit actionsRequested(m.id());
}

void MessageListView::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  pressedRow_ = -1;
  if (!index.isValid()) return;
  if (event->button() == Qt::RightButton) return;  // the context menu event follows
  if (event->button() != Qt::LeftButton) return;
  const int row = index.row();
  const QRect rect = rowRect(row);
  const QPoint at = event->position().toPoint() - rect.topLeft();
  const StoredMessage& m = model_->message(row);
  const MessageRowLayout l = rowLayout(row);
  // Hit-testing in row coordinates, in order: retry on a failed message, reaction chips, the
  // picture; anything else starts the long press.
  if (m.failed() && l.retry.contains(at)) {
    emit retryRequested(m.id());
    return;
  }
  for (const MessageRowLayout::Chip& chip : l.chips) {
    if (chip.rect.contains(at)) {
      emit reactionPressed(m.id(), chip.emoji, chip.me);
      return;
    }
  }
  if (m.imageUrl() && l.image.contains(at)) {
    emit imagePressed(*m.imageUrl(), m.imageMime() == QStringLiteral("image/gif"));
    return;
  }
  pressedRow_ = row;
  longPress_.start();
}

void MessageListView::mouseReleaseEvent(QMouseEvent*) {
  longPress_.stop();
  pressedRow_ = -1;
}

void MessageListView::mouseMoveEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  // Hover is keyed by message id; outside any row the empty id clears it.
  setHovered(index.isValid() ? index.data(MessageListModel::IdRole).toString() : QString());
  // Moving onto another row cancels the long press; moving within the pressed row keeps it
  // running.
  if (pressedRow_ >= 0 && index.row() != pressedRow_) {
    longPress_.stop();
    pressedRow_ = -1;
  }
}

void MessageListView::leaveEvent(QEvent* event) {
  setHovered(QString());
  QListView::leaveEvent(event);
}

void MessageListView::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex index = indexAt(event->pos());
  if (index.isValid()) openActions(index.row());
}

}  // namespace qorvel
