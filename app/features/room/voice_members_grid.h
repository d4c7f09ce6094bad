#pragma once

#include "features/room/participant_view.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>

namespace qorvel {

class VoiceMemberTile;

// The room's members as square tiles in two or three columns, 12 pixels apart, in the order
// given. Tiles are kept by identity, so a member that stays keeps its tile.
class VoiceMembersGrid : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kGap = 12;

  explicit VoiceMembersGrid(std::function<void(const ParticipantView&)> onTap, QWidget* parent = nullptr);

  void setMembers(const QList<ParticipantView>& members);
  void setColumns(int columns);
  int columns() const { return columns_; }
  QList<VoiceMemberTile*> tiles() const { return order_; }
  VoiceMemberTile* tile(const QString& identity) const { return byIdentity_.value(identity); }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  int edgeFor(int width) const;

  std::function<void(const ParticipantView&)> onTap_;
  int columns_ = 2;
  QList<VoiceMemberTile*> order_;
  QHash<QString, VoiceMemberTile*> byIdentity_;
};

}  // namespace qorvel
