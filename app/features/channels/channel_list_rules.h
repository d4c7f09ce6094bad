#pragma once

#include "core/models/channel.h"
#include "design_system/theme/app_window_class.h"
#include "features/channels/voice_presence.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qorvel {

// The room's capacity as the voice rows show it ("3/20").
inline constexpr int kVoiceRoomCapacity = 20;
// Members listed under the joined voice channel before "+N 人".
inline constexpr int kSidebarVoiceMembersShown = 12;

// Owners and admins manage a community's channels.
bool isCommunityManager(const QString& role);

// ---- One community's channels ----------------------------------------------

struct ChannelListBlock {
  QString communityId{};
  QString communityName{};
  QString role{};
  std::optional<QString> avatarUrl{};
  int channelCount = 0;
  // In the server's order.
  QList<Channel> textChannels{};
  // By position, ascending.
  QList<Channel> voiceChannels{};
};

// The blocks for a community (one, or none when it has no channels) or, with no community
// given, one per community: owned first, then by name compared lower-cased.
QList<ChannelListBlock> channelListBlocks(const QList<Channel>& channels,
                                          const std::optional<QString>& communityId);

// The community card's second line: "3 个频道 · 管理员".
QString communityCardSubtitle(int channelCount, const QString& role);

// ---- Tile ------------------------------------------------------------------

// The unread pill's text: empty for none, "99+" from 100.
QString unreadBadgeText(qint64 unreadCount);
// The count on the right of a voice row: the online count when it is above 0.
std::optional<qint64> voiceOnlineBadge(const Channel& channel);
// The row's second line. `participantCount` counts the room's members when the user is in
// this channel's room (joinedHere).
QString channelSubtitle(const Channel& channel, bool joinedHere, int participantCount,
                        const QDateTime& now);
// The tile shows the sharing badge.
bool channelSharing(const Channel& channel, bool joinedHere, const VoicePresence& room);

// How many members the joined row lists, and the line beyond them ("+1 人"), if any.
struct VoiceMembersOverflow {
  int shown = 0;
  std::optional<QString> moreText{};
};
VoiceMembersOverflow voiceMembersOverflow(int participantCount);

// ---- Menus -----------------------------------------------------------------

struct MenuEntry {
  QString code{};
  QString label{};
  bool danger = false;

  bool operator==(const MenuEntry&) const = default;
};

// Codes: "mute", "unmute", "rename", "delete".
QList<MenuEntry> channelMenuEntries(const Channel& channel);
// Codes: "invite", "rename", "avatar", "voice", "delete".
QList<MenuEntry> communityCardMenuEntries(const QString& role);
// The card shows its menu button for these roles only.
bool communityCardHasMenu(const QString& role);
// The channel pane's menu. Codes: "rename", "avatar", "voice", "leave", "delete".
QList<MenuEntry> paneMenuEntries(const QString& role);

// ---- Reordering voice channels ---------------------------------------------

// The dragged row's index after the drop, where `reportedIndex` still counts the row's old
// slot (a row dragged down lands one above the reported index).
int reorderTargetIndex(int oldIndex, int reportedIndex);
// The section's ids in their new order, or nothing when the drop changes nothing.
std::optional<QStringList> reorderedChannelIds(const QList<Channel>& section, int oldIndex,
                                               int reportedIndex);

// ---- Clicks ----------------------------------------------------------------

// What a single click on a channel does (`WorkspaceController::focusChannel`): enter it, or focus and preview it.
enum class ChannelClickAction { enter, focus };
ChannelClickAction singleClickAction(const Channel& channel,
                                     const std::optional<QString>& openedChannelId,
                                     const VoicePresence& room);

// Entering is refused: a locked voice channel for a plain member who is not already in it.
bool enterRefusedByLock(const Channel& channel, const VoicePresence& room);

// The notice of a refused entry.
inline const QString kLockedChannelNotice = QStringLiteral("频道已锁定，仅创建者和管理员可以加入");

// The whole rule per window class, for the screen's decisions and their table.
enum class ChannelGesture { click, doubleClick };
enum class ChannelClickOutcome {
  none,              // a double click on a text channel adds nothing to its clicks
  openedInPlace,     // the desktop content area shows the channel
  routePushed,       // "/channels/<id>" pushed
  focusedWithPane,   // focused; the desktop content area previews it
  focusedWithSheet,  // focused; the preview sheet opens
  refusedLocked,     // the lock notice, nothing else
};
struct ChannelClickContext {
  AppWindowClass windowClass = AppWindowClass::desktop;
  // The list enters by route (the compact pane).
  bool navigateToRoute = false;
  std::optional<QString> openedChannelId{};
  VoicePresence room{};
};
ChannelClickOutcome channelClickOutcome(ChannelGesture gesture, const Channel& channel,
                                        const ChannelClickContext& context);
// Whether entering from this gesture pushes a route.
bool enterNavigates(ChannelGesture gesture, const ChannelClickContext& context);

}  // namespace qorvel
