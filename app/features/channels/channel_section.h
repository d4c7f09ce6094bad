#pragma once

#include "features/channels/channel_tile.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace qorvel {

// One titled group of rows ("文字频道", "语音频道"). A reorderable section lets a row be
// dragged after a press-and-hold; it reports the drop and moves nothing itself.
class ChannelSection : public QWidget {
  Q_OBJECT

 public:
  ChannelSection(QString title, QWidget* parent = nullptr);

  // Takes the tiles into the section in this order; an empty section hides, header and all.
  void setTiles(const QList<ChannelTile*>& tiles, bool reorderable);
  const QList<ChannelTile*>& tiles() const { return tiles_; }
  QString title() const { return title_; }
  // The slot a drop at this point of the section reports: the rows whose middle lies above
  // it, the dragged row's own slot included.
  int dropSlotAt(int y) const;
  bool dragging() const { return dragIndex_ >= 0; }

  QSize sizeHint() const override;

 signals:
  void reorderDropped(int oldIndex, int reportedIndex);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void startDrag(ChannelTile* tile);
  void moveDrag(const QPoint& globalPos);
  void endDrag(const QPoint& globalPos);

  QString title_;
  QVBoxLayout* layout_;
  QList<ChannelTile*> tiles_;
  bool reorderable_ = false;
  int dragIndex_ = -1;
  QWidget* indicator_;
};

}  // namespace qorvel
