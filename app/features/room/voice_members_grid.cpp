/*
 * Lays the room's members out as square tiles in a fixed number of columns and keeps one tile per
 * member across updates. setMembers reconciles the new list against byIdentity_ and stores the
 * visible order in order_. place then positions order_ from the current width, and resizeEvent and
 * setColumns call it as well. heightForWidth grows by whole rows so a parent layout can size the
 * grid.
 */
#include "features/room/voice_members_grid.h"

#include "features/room/voice_member_tile.h"

#include <QSet>

namespace qorvel {

VoiceMembersGrid::VoiceMembersGrid(std::function<void(const ParticipantView&)> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("VoiceMembersGrid"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void VoiceMembersGrid::setMembers(const QList<ParticipantView>& members) {
  QList<VoiceMemberTile*> order;
  QSet<QString> kept;
  for (const ParticipantView& member : members) {
    // The first entry for an identity wins and later duplicates are dropped, so order_ never holds
    // the same tile twice.
    if (kept.contains(member.identity)) continue;  // one tile per identity
    kept.insert(member.identity);
    VoiceMemberTile* tile = byIdentity_.value(member.identity);
    if (tile) {
      tile->setMember(member);
    } else {
      tile = new VoiceMemberTile(member, onTap_, this);
      byIdentity_.insert(member.identity, tile);
      tile->show();
    }
    order << tile;
  }
  for (auto it = byIdentity_.begin(); it != byIdentity_.end();) {
    if (kept.contains(it.key())) {
      ++it;
      continue;
    }
    delete it.value();
    it = byIdentity_.erase(it);
  }
  // The grid's height depends only on the tile count and the column count, so the layout is asked
  // to recompute only when the count changes.
  const bool countChanged = order.size() != order_.size();
  order_ = order;
  place();
  if (countChanged) updateGeometry();
}

void VoiceMembersGrid::setColumns(int columns) {
  if (columns == columns_) return;
  columns_ = columns;
  place();
  updateGeometry();
}

int VoiceMembersGrid::edgeFor(int width) const {
  // The width left after the gaps is split evenly and never goes negative: width 344 with two
  // columns gives (344 - 12) / 2 = 166.
  return std::max(0, (width - kGap * (columns_ - 1)) / columns_);
}

int VoiceMembersGrid::heightForWidth(int width) const {
  // Rows round up: 5 tiles in 2 columns make 3 rows, so at width 344 the height is 3 * 166 + 2 *
  // 12 = 522.
  const int rows = (static_cast<int>(order_.size()) + columns_ - 1) / columns_;
  if (rows == 0) return 0;
  return rows * edgeFor(width) + (rows - 1) * kGap;
}

QSize VoiceMembersGrid::sizeHint() const {
  const int width = columns_ * 160 + (columns_ - 1) * kGap;
  return {width, heightForWidth(width)};
}

void VoiceMembersGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void VoiceMembersGrid::place() {
  const int edge = edgeFor(width());
  for (int i = 0; i < order_.size(); ++i) {
    const int row = i / columns_;
    const int column = i % columns_;
    order_[i]->setGeometry(column * (edge + kGap), row * (edge + kGap), edge, edge);
  }
}

}  // namespace qorvel
