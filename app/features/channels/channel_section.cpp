/*
 * Lays out one group of channel tiles vertically below a header it paints itself, and turns a
 * row's hold-and-drag into a drop report. For a reorderable section, setTiles wires each row's
 * holdStarted, dragMoved and dragEnded to startDrag, moveDrag and endDrag. These move a two-pixel
 * indicator line between the rows. At the end the section emits reorderDropped with the start
 * index and the raw drop slot, and the listener does the actual move.
 */
#include "features/channels/channel_section.h"

#include "design_system/theme/app_typography.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/element_colors.h"

#include <QPainter>
#include <QVBoxLayout>

namespace qorvel {

namespace {

constexpr int kHeaderHeight = 30;

class DropIndicator : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), elementColors(this).primary);
  }
};

}  // namespace

ChannelSection::ChannelSection(QString title, QWidget* parent)
    : QWidget(parent), title_(std::move(title)) {
  layout_ = new QVBoxLayout(this);
  // The top margin reserves kHeaderHeight pixels where paintEvent draws the title and count. The
  // indicator is a child outside the layout and is placed by hand.
  layout_->setContentsMargins(0, kHeaderHeight, 0, 4);
  layout_->setSpacing(2);
  indicator_ = new DropIndicator(this);
  indicator_->setObjectName(QStringLiteral("dropIndicator"));
  indicator_->hide();
  hide();
}

QSize ChannelSection::sizeHint() const { return QWidget::sizeHint(); }

void ChannelSection::setTiles(const QList<ChannelTile*>& tiles, bool reorderable) {
  // Tiles no longer listed are taken out of the layout and their row signals are cut, but the
  // tiles are not deleted.
  for (ChannelTile* old : tiles_) {
    if (!tiles.contains(old)) {
      layout_->removeWidget(old);
      disconnect(old->row(), nullptr, this, nullptr);
    }
  }
  for (int i = 0; i < tiles.size(); ++i) {
    ChannelTile* tile = tiles[i];
    if (layout_->indexOf(tile) != i) {
      layout_->removeWidget(tile);
      layout_->insertWidget(i, tile);
    }
    tile->setParent(this);
    tile->show();
    tile->row()->setReorderable(reorderable);
    // Disconnecting before reconnecting keeps repeated setTiles calls from stacking duplicate drag
    // connections.
    disconnect(tile->row(), nullptr, this, nullptr);
    if (reorderable) {
      connect(tile->row(), &ChannelTileRow::holdStarted, this, [this, tile] { startDrag(tile); });
      connect(tile->row(), &ChannelTileRow::dragMoved, this, &ChannelSection::moveDrag);
      connect(tile->row(), &ChannelTileRow::dragEnded, this,
              [this](const QPoint& at, bool) { endDrag(at); });
    }
  }
  tiles_ = tiles;
  reorderable_ = reorderable;
  setVisible(!tiles_.isEmpty());
  update();
}

int ChannelSection::dropSlotAt(int y) const {
  int slot = 0;
  for (ChannelTile* tile : tiles_) {
    const QRect row = tile->row()->geometry().translated(tile->pos());
    // Row geometry is mapped into section coordinates. For example, rows centred at 45, 80 and 115
    // with y = 90 give slot 2. The dragged row counts too, so moving row 0 just past row 1's
    // middle reports 2.
    if (row.center().y() < y) ++slot;
  }
  return slot;
}

void ChannelSection::startDrag(ChannelTile* tile) {
  dragIndex_ = int(tiles_.indexOf(tile));
  if (dragIndex_ < 0) return;
  moveDrag(tile->row()->mapToGlobal(tile->row()->rect().center()));
}

void ChannelSection::moveDrag(const QPoint& globalPos) {
  if (dragIndex_ < 0 || tiles_.isEmpty()) return;
  const int slot = dropSlotAt(mapFromGlobal(globalPos).y());
  // The line sits just above the tile at the slot, or just below the last tile when the slot is
  // past the end.
  const int y = slot < tiles_.size() ? tiles_[slot]->y() - 1
                                     : tiles_.last()->geometry().bottom() + 1;
  indicator_->setGeometry(8, y - 1, width() - 16, 2);
  indicator_->show();
  indicator_->raise();
}

void ChannelSection::endDrag(const QPoint& globalPos) {
  // dragIndex_ is reset before the early return, so dragging() is false after any end and a stray
  // dragEnded emits nothing.
  const int from = std::exchange(dragIndex_, -1);
  indicator_->hide();
  if (from < 0) return;
  emit reorderDropped(from, dropSlotAt(mapFromGlobal(globalPos).y()));
}

void ChannelSection::paintEvent(QPaintEvent*) {
  const ElementColors c = elementColors(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF icon(6, (kHeaderHeight - 14) / 2.0 + 2, 14, 14);
  paintAppIcon(p, AppIconKind::expandMore, icon, c.onSurfaceVariant);
  const QFont font = appMonoFont(12, 600);
  p.setFont(font);
  p.setPen(c.onSurfaceVariant);
  const QRect header(24, 2, width() - 24 - 12, kHeaderHeight - 2);
  // The title, uppercased, and the tile count share one header rect, aligned left and right.
  p.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, title_.toUpper());
  p.drawText(header, Qt::AlignRight | Qt::AlignVCenter, QString::number(tiles_.size()));
}

}  // namespace qorvel
