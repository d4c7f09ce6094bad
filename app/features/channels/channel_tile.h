#pragma once

#include "core/models/channel.h"
#include "features/channels/channel_list_rules.h"
#include "features/channels/voice_presence.h"

#include "design_system/widgets/app_icons.h"

#include <QAbstractButton>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

namespace qorvel {

class VoiceMembersBox;

// The pane's dense rows, or the roomier mobile rows under a community card.
enum class ChannelListForm { pane, mobile };

// Everything a row shows, derived from the channel and the voice room.
struct ChannelTileLook {
  enum class Mark { none, locked, password };

  bool focused = false;
  bool joinedHere = false;
  bool sharing = false;
  bool presenceDot = false;
  QString subtitle{};
  std::optional<qint64> onlineBadge{};
  QString unreadText{};
  bool muted = false;
  Mark mark = Mark::none;

  static ChannelTileLook of(const Channel& channel, bool focused, const VoicePresence& room,
                            const QDateTime& now);
  bool operator==(const ChannelTileLook&) const = default;
};

// The tooltips of the row's marks.
inline const QString kMutedTooltip = QStringLiteral("已静音通知");
inline const QString kLockedTooltip = QStringLiteral("频道已被管理员锁定");
inline const QString kPasswordTooltip = QStringLiteral("加入时需要频道密码");

// A small round icon button drawn in the row's colours (the style sheet's tool buttons are
// taller than a row).
class TileIconButton : public QAbstractButton {
  Q_OBJECT

 public:
  TileIconButton(AppIconKind icon, QString tooltip, int box, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  AppIconKind icon_;
  int box_;
};

// The clickable line of a tile: accent bar, icon, name and subtitle, badges and menu button.
class ChannelTileRow : public QWidget {
  Q_OBJECT

 public:
  ChannelTileRow(ChannelListForm form, QWidget* parent = nullptr);

  void setChannel(const Channel& channel, const ChannelTileLook& look);
  // Rows of a reorderable section start a drag after a press-and-hold.
  void setReorderable(bool reorderable);
  // Voice rows enter on a double click; on other rows it is just a second click.
  void setDoubleClickEnters(bool enters) { doubleClickEnters_ = enters; }
  TileIconButton* menuButton() const { return menu_; }
  // The tooltip shown at a point of the row, empty where there is none.
  QString toolTipAt(const QPoint& point) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void clicked();
  void doubleClicked();
  void holdStarted(const QPoint& globalPos);
  void dragMoved(const QPoint& globalPos);
  void dragEnded(const QPoint& globalPos, bool cancelled);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  struct Metrics {
    int minHeight, iconEdge, iconBox;
  };
  Metrics metrics() const;
  // The boxes of the trailing items, right to left, for painting and tooltips.
  struct Trailing {
    QRect online, unread, muted, mark;
    int textRight = 0;
  };
  Trailing trailing() const;
  void placeMenu();

  ChannelListForm form_;
  Channel channel_;
  ChannelTileLook look_;
  TileIconButton* menu_;
  QVariantAnimation accent_;
  double accentShown_ = 0;
  bool reorderable_ = false;
  bool doubleClickEnters_ = false;
  bool pressed_ = false;
  bool dragging_ = false;
  QTimer hold_;
  QPoint pressGlobal_;
};

// One channel of the list: its row and, under the joined voice channel, the room's members.
// Made once per channel id and updated in place.
class ChannelTile : public QWidget {
  Q_OBJECT

 public:
  ChannelTile(const Channel& channel, ChannelListForm form, QWidget* parent = nullptr);

  const Channel& channel() const { return channel_; }
  const ChannelTileLook& look() const { return look_; }
  ChannelTileRow* row() const { return row_; }
  VoiceMembersBox* members() const { return members_; }

  void setChannel(const Channel& channel);
  void setFocused(bool focused);
  void setRoom(const VoicePresence& room);
  // The current time for the subtitle's message time; tests fix it.
  void setClock(std::function<QDateTime()> clock);

 signals:
  void clicked(const qorvel::Channel& channel);
  void doubleClicked(const qorvel::Channel& channel);
  void menuChosen(const QString& code, const qorvel::Channel& channel);

 private:
  void refresh(bool channelChanged = false);
  void openMenu();

  Channel channel_;
  ChannelListForm form_;
  bool focused_ = false;
  VoicePresence room_;
  ChannelTileLook look_;
  std::function<QDateTime()> clock_;
  ChannelTileRow* row_;
  VoiceMembersBox* members_ = nullptr;
};

}  // namespace qorvel
