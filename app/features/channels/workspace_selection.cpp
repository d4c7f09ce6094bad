/*
 * Pure functions that turn a flat channel list into community summaries and decide the workspace
 * selection. workspaceCommunities groups channels by community and sorts the groups. The resolve
 * functions pick the community and channels from the screen state first and stored preferences
 * second. syncedSelection folds that result back into a state and reports whether it changed and
 * whether it should be stored, and selectionNeedsRepair reports when the selected id names no
 * community.
 */
#include "features/channels/workspace_selection.h"

#include "core/preferences/user_preferences.h"

#include <algorithm>

namespace qorvel {
namespace {

// A linear search by id: an absent id or no match gives null, and a match gives a pointer into the
// given list.
const CommunitySummary* findCommunity(const QList<CommunitySummary>& communities,
                                      const std::optional<QString>& id) {
  if (!id) return nullptr;
  for (const CommunitySummary& community : communities)
    if (community.id == *id) return &community;
  return nullptr;
}

std::optional<Channel> findChannel(const CommunitySummary& community, const std::optional<QString>& id) {
  if (!id) return std::nullopt;
  for (const Channel& channel : community.channels)
    if (channel.id == *id) return channel;
  return std::nullopt;
}

bool owned(const CommunitySummary& community) { return community.role == QStringLiteral("owner"); }

}  // namespace

QList<CommunitySummary> workspaceCommunities(const QList<Channel>& channels) {
  QList<CommunitySummary> communities;
  // Maps each community id to its index in communities, so every channel joins its group with one
  // lookup and first-seen order holds until the sort.
  QHash<QString, qsizetype> bucketOf;
  for (const Channel& channel : channels) {
    auto found = bucketOf.constFind(channel.communityId);
    if (found == bucketOf.constEnd()) {
      found = bucketOf.insert(channel.communityId, communities.size());
      CommunitySummary summary;
      summary.id = channel.communityId;
      // The name, role and avatar come from the first channel seen for the community; later
      // channels do not change them, and an empty name falls back to a default label.
      summary.name = channel.communityName.isEmpty() ? QStringLiteral("私人服务器") : channel.communityName;
      summary.role = channel.communityRole;
      summary.avatarUrl = channel.communityAvatarUrl;
      communities.push_back(std::move(summary));
    }
    communities[*found].channels.push_back(channel);
  }
  // Owned communities come first, then the rest by lower-cased name, and the stable sort keeps
  // first-seen order for equal names. For example, owner "beta", member "Alpha" and member "alpha"
  // (Alpha seen first) sort as beta, Alpha, alpha.
  std::stable_sort(communities.begin(), communities.end(),
                   [](const CommunitySummary& a, const CommunitySummary& b) {
                     if (owned(a) != owned(b)) return owned(a);
                     return a.name.toLower() < b.name.toLower();
                   });
  return communities;
}

std::optional<QString> ownedCommunityId(const QList<Channel>& channels) {
  // The first owner-role channel in list order decides, so with several owned communities the
  // first one listed wins.
  for (const Channel& channel : channels)
    if (channel.communityRole == QStringLiteral("owner")) return channel.communityId;
  return std::nullopt;
}

const CommunitySummary* resolveSelectedCommunity(const QList<CommunitySummary>& communities,
                                                 const ChannelsScreenState& state,
                                                 const UserPreferences& preferences) {
  // Tried in order: the state's id, then the stored id, then the first summary, which is an owned
  // one when there is any. The result is null only when there are no communities.
  if (const auto* selected = findCommunity(communities, state.selectedCommunityId)) return selected;
  if (const auto* stored = findCommunity(communities, preferences.lastCommunityId)) return stored;
  return communities.isEmpty() ? nullptr : &communities.front();
}

std::optional<Channel> resolveFocusedChannel(const CommunitySummary* community,
                                             const ChannelsScreenState& state,
                                             const UserPreferences& preferences) {
  if (community == nullptr) return std::nullopt;
  if (auto focused = findChannel(*community, state.focusedChannelId)) return focused;
  // A focused id from another community misses here and falls back to the stored channel, which
  // must also belong to the resolved community.
  return findChannel(*community, preferences.lastChannelId);
}

std::optional<Channel> resolveOpenedChannel(const CommunitySummary* community,
                                            const ChannelsScreenState& state) {
  if (community == nullptr) return std::nullopt;
  // The opened channel has no stored fallback.
  return findChannel(*community, state.openedChannelId);
}

std::optional<QString> firstChannelToFocus(const QList<Channel>& channels, const QString& communityId) {
  std::optional<QString> first;
  for (const Channel& channel : channels) {
    if (channel.communityId != communityId) continue;
    // Returns the first text channel at once; otherwise the first channel of any type, or absent
    // when the community has none.
    if (channel.type == QStringLiteral("text")) return channel.id;
    if (!first) first = channel.id;
  }
  return first;
}

SelectionSync syncedSelection(const QList<CommunitySummary>& communities,
                            const ChannelsScreenState& state, const UserPreferences& preferences) {
  SelectionSync sync;
  sync.state = state;
  const CommunitySummary* community = resolveSelectedCommunity(communities, state, preferences);
  ChannelsScreenState::Selection next;
  if (community != nullptr) {
    next.selectedCommunityId = community->id;
    // Ids that are not in the resolved community are dropped; with no community all three end up
    // cleared.
    if (findChannel(*community, state.focusedChannelId)) {
      next.focusedChannelId = state.focusedChannelId;
    } else if (findChannel(*community, preferences.lastChannelId)) {
      next.focusedChannelId = preferences.lastChannelId;
    }
    if (findChannel(*community, state.openedChannelId)) next.openedChannelId = state.openedChannelId;
  }
  sync.state = state.withSelection(next);
  sync.changed = !sync.state.sameSelection(state);
  sync.communityId = sync.state.selectedCommunityId;
  sync.channelId = sync.state.focusedChannelId;
  // Store is set only when the resolved pair differs from the stored one, so an unchanged
  // selection causes no preference write.
  sync.store = sync.communityId != preferences.lastCommunityId || sync.channelId != preferences.lastChannelId;
  return sync;
}

bool selectionNeedsRepair(const QList<CommunitySummary>& communities, const ChannelsScreenState& state) {
  // An empty list never needs repair, so the selected id is left alone while there are no
  // communities.
  if (communities.isEmpty()) return false;
  return findCommunity(communities, state.selectedCommunityId) == nullptr;
}

QString communityRoleText(const QString& role) {
  if (role == QStringLiteral("owner")) return QStringLiteral("创建者");
  if (role == QStringLiteral("admin")) return QStringLiteral("管理员");
  return QStringLiteral("成员");
}

}  // namespace qorvel
