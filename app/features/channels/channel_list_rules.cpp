/*
 * Turns the flat channel list into per-community blocks and supplies the pure rules the channel
 * list and pane use: badge and subtitle text, menu entries by role, voice-channel reordering and
 * what a click or double click leads to. Every function here reads only its arguments and the two
 * header constants, so the widgets and their tests can share the same decisions.
 */
#include "features/channels/channel_list_rules.h"

#include "features/channels/workspace_selection.h"

#include <algorithm>

namespace qorvel {

namespace {

bool isText(const Channel& channel) { return channel.type == QStringLiteral("text"); }

// Needs a non-empty list, since the name, role and avatar come from the first channel.
// channelCount counts every channel, but types other than "text" and "voice" land in neither list.
ChannelListBlock blockOf(const QString& communityId, const QList<Channel>& channels) {
  ChannelListBlock block;
  block.communityId = communityId;
  block.communityName = channels.first().communityName;
  block.role = channels.first().communityRole;
  block.avatarUrl = channels.first().communityAvatarUrl;
  block.channelCount = int(channels.size());
  for (const Channel& c : channels) {
    if (isText(c)) {
      block.textChannels.append(c);
    } else if (c.type == QStringLiteral("voice")) {
      block.voiceChannels.append(c);
    }
  }
  // A stable sort keeps the server's order among voice channels with equal positions; text
  // channels are left unsorted.
  std::stable_sort(block.voiceChannels.begin(), block.voiceChannels.end(),
                   [](const Channel& a, const Channel& b) { return a.position < b.position; });
  return block;
}

}  // namespace

bool isCommunityManager(const QString& role) {
  return role == QStringLiteral("owner") || role == QStringLiteral("admin");
}

QList<ChannelListBlock> channelListBlocks(const QList<Channel>& channels,
                                          const std::optional<QString>& communityId) {
  // With a community given, the result has at most one block, and none when no channel belongs to
  // it, so the caller can show its empty state.
  if (communityId) {
    QList<Channel> kept;
    for (const Channel& c : channels) {
      if (c.communityId == *communityId) kept.append(c);
    }
    if (kept.isEmpty()) return {};
    return {blockOf(*communityId, kept)};
  }
  QList<ChannelListBlock> blocks;
  for (const CommunitySummary& community : workspaceCommunities(channels))
    blocks.append(blockOf(community.id, community.channels));
  return blocks;
}

QString communityCardSubtitle(int channelCount, const QString& role) {
  return QString::number(channelCount) + QStringLiteral(" 个频道 · ") + communityRoleText(role);
}

// Examples: 0 or a negative count gives "", 42 gives "42", and 100 or more gives "99+".
QString unreadBadgeText(qint64 unreadCount) {
  if (unreadCount <= 0) return {};
  if (unreadCount >= 100) return QStringLiteral("99+");
  return QString::number(unreadCount);
}

std::optional<qint64> voiceOnlineBadge(const Channel& channel) {
  // Text channels never get the count, and a missing or non-positive count gives nothing rather
  // than "0".
  if (isText(channel) || !channel.onlineCount || *channel.onlineCount <= 0) return std::nullopt;
  return channel.onlineCount;
}

QString channelSubtitle(const Channel& channel, bool joinedHere, int participantCount,
                        const QDateTime& now) {
  const QString capacity = QStringLiteral("/%1").arg(kVoiceRoomCapacity);
  // The checks run in order. A text row shows its last message or "暂无消息". A joined voice row shows
  // the room's own count ("3/20"), which wins over the server's online count ("5/20"). Otherwise
  // it shows the trimmed description, and "语音频道" when that is blank.
  if (isText(channel))
    return channel.lastMessageSubtitle(now).value_or(QStringLiteral("暂无消息"));
  if (joinedHere) return QString::number(participantCount) + capacity;
  if (const auto online = voiceOnlineBadge(channel)) return QString::number(*online) + capacity;
  const QString description = channel.description.trimmed();
  return description.isEmpty() ? QStringLiteral("语音频道") : description;
}

bool channelSharing(const Channel& channel, bool joinedHere, const VoicePresence& room) {
  return channel.screenSharing || (joinedHere && room.anyoneSharing());
}

VoiceMembersOverflow voiceMembersOverflow(int participantCount) {
  VoiceMembersOverflow overflow;
  // With 15 participants, 12 are shown and moreText is "+3 人"; with 12 or fewer there is no extra
  // line.
  overflow.shown = std::min(participantCount, kSidebarVoiceMembersShown);
  if (participantCount > kSidebarVoiceMembersShown) {
    overflow.moreText = QStringLiteral("+%1 人").arg(participantCount - kSidebarVoiceMembersShown);
  }
  return overflow;
}

QList<MenuEntry> channelMenuEntries(const Channel& channel) {
  QList<MenuEntry> entries;
  if (channel.muted) {
    entries.append({QStringLiteral("unmute"), QStringLiteral("开启通知")});
  } else {
    entries.append({QStringLiteral("mute"), QStringLiteral("静音通知")});
  }
  // Only owners and admins get rename, and only voice channels can be deleted from this menu; the
  // delete entry is flagged as dangerous.
  if (isCommunityManager(channel.communityRole)) {
    entries.append({QStringLiteral("rename"), QStringLiteral("编辑频道资料")});
    if (channel.type == QStringLiteral("voice"))
      entries.append({QStringLiteral("delete"), QStringLiteral("删除语音频道"), true});
  }
  return entries;
}

bool communityCardHasMenu(const QString& role) {
  // Any role other than owner, admin or member gets no menu button on the card.
  return isCommunityManager(role) || role == QStringLiteral("member");
}

QList<MenuEntry> communityCardMenuEntries(const QString& role) {
  QList<MenuEntry> entries{{QStringLiteral("invite"), QStringLiteral("邀请成员")}};
  if (isCommunityManager(role)) {
    entries.append({QStringLiteral("rename"), QStringLiteral("修改服务器名称")});
    entries.append({QStringLiteral("avatar"), QStringLiteral("更换服务器头像")});
    entries.append({QStringLiteral("voice"), QStringLiteral("新建语音频道")});
  }
  // Delete is reserved for the owner; admins get the three management entries but not delete.
  if (role == QStringLiteral("owner"))
    entries.append({QStringLiteral("delete"), QStringLiteral("解散私人服务器"), true});
  return entries;
}

QList<MenuEntry> paneMenuEntries(const QString& role) {
  QList<MenuEntry> entries;
  if (isCommunityManager(role)) {
    entries.append({QStringLiteral("rename"), QStringLiteral("修改服务器名称")});
    entries.append({QStringLiteral("avatar"), QStringLiteral("更换服务器头像")});
    entries.append({QStringLiteral("voice"), QStringLiteral("新建语音频道")});
  }
  // Unlike the card menu, this one has no invite entry. Every role but owner, including unknown
  // ones, gets "leave" in place of "delete".
  if (role == QStringLiteral("owner")) {
    entries.append({QStringLiteral("delete"), QStringLiteral("解散私人服务器"), true});
  } else {
    entries.append({QStringLiteral("leave"), QStringLiteral("退出服务器"), true});
  }
  return entries;
}

int reorderTargetIndex(int oldIndex, int reportedIndex) {
  // Examples: moving from 1 with a reported 4 gives 3; moving from 3 with a reported 1 gives 1.
  return oldIndex < reportedIndex ? reportedIndex - 1 : reportedIndex;
}

std::optional<QStringList> reorderedChannelIds(const QList<Channel>& section, int oldIndex,
                                               int reportedIndex) {
  const int size = int(section.size());
  if (oldIndex < 0 || oldIndex >= size) return std::nullopt;
  // The clamp keeps the target inside the section: with 4 rows, old 0 and reported 10, the target
  // is 3. Old 0 with reported 1 gives 0, which is no move, so nullopt is returned and no request
  // is made.
  const int target = std::clamp(reorderTargetIndex(oldIndex, reportedIndex), 0, size - 1);
  if (target == oldIndex) return std::nullopt;
  QStringList ids;
  for (const Channel& c : section) ids.append(c.id);
  ids.move(oldIndex, target);
  return ids;
}

ChannelClickAction singleClickAction(const Channel& channel,
                                     const std::optional<QString>& openedChannelId,
                                     const VoicePresence& room) {
  if (isText(channel)) return ChannelClickAction::enter;
  // A voice channel is entered on one click only when the user is already in its room or it is the
  // channel already opened; otherwise it is only focused.
  if (room.connectedHere(channel.id) || openedChannelId == channel.id)
    return ChannelClickAction::enter;
  return ChannelClickAction::focus;
}

bool enterRefusedByLock(const Channel& channel, const VoicePresence& room) {
  // All four conditions must hold: text channels and managers are never refused, and neither is a
  // user already connected to that room.
  return !isText(channel) && channel.voiceLocked && !isCommunityManager(channel.communityRole) &&
         !room.connectedHere(channel.id);
}

bool enterNavigates(ChannelGesture gesture, const ChannelClickContext& context) {
  const bool desktop = ResponsiveContext::isDesktop(context.windowClass);
  // A double click follows the list's navigateToRoute; a single click pushes a route only outside
  // desktop windows.
  if (gesture == ChannelGesture::doubleClick) return context.navigateToRoute || !desktop;
  return !desktop;
}

ChannelClickOutcome channelClickOutcome(ChannelGesture gesture, const Channel& channel,
                                        const ChannelClickContext& context) {
  // The order matters. Focusing is decided before the lock check, so a single click on a locked
  // voice channel still focuses it, and only an attempt to enter can be refused. Example: a
  // desktop list without navigateToRoute, double clicking an unlocked voice channel, gives
  // openedInPlace.
  if (gesture == ChannelGesture::doubleClick && isText(channel)) return ChannelClickOutcome::none;
  if (gesture == ChannelGesture::click &&
      singleClickAction(channel, context.openedChannelId, context.room) ==
          ChannelClickAction::focus) {
    return ResponsiveContext::isDesktop(context.windowClass)
               ? ChannelClickOutcome::focusedWithPane
               : ChannelClickOutcome::focusedWithSheet;
  }
  if (enterRefusedByLock(channel, context.room)) return ChannelClickOutcome::refusedLocked;
  return enterNavigates(gesture, context) ? ChannelClickOutcome::routePushed
                                          : ChannelClickOutcome::openedInPlace;
}

}  // namespace qorvel
