#pragma once

#include "core/models/channel.h"

#include <QList>
#include <QString>

#include <optional>

namespace qorvel {

struct UserPreferences;

// A community rebuilt from the flat channel list; never fetched or stored. A
// community without channels has no summary.
struct CommunitySummary {
  QString id;
  QString name;  // "私人服务器" when the channels carry none
  QString role;
  std::optional<QString> avatarUrl;
  QList<Channel> channels;  // in the order of the flat list
};

// What the workspace has selected. Ids may name channels that are gone; the
// layouts draw from the resolved values below, never from these raw ids.
struct ChannelsScreenState {
  std::optional<QString> selectedCommunityId;
  std::optional<QString> focusedChannelId;
  std::optional<QString> openedChannelId;
  bool membersPanelOpen = false;
  bool railExpanded = false;

  // Every field is replaced as given: an absent id clears it.
  struct Selection {
    std::optional<QString> selectedCommunityId;
    std::optional<QString> focusedChannelId;
    std::optional<QString> openedChannelId;
  };
  ChannelsScreenState withSelection(Selection selection) const {
    ChannelsScreenState next = *this;
    next.selectedCommunityId = std::move(selection.selectedCommunityId);
    next.focusedChannelId = std::move(selection.focusedChannelId);
    next.openedChannelId = std::move(selection.openedChannelId);
    return next;
  }
  bool sameSelection(const ChannelsScreenState& other) const {
    return selectedCommunityId == other.selectedCommunityId &&
           focusedChannelId == other.focusedChannelId && openedChannelId == other.openedChannelId;
  }
  bool operator==(const ChannelsScreenState&) const = default;
};

// The summaries in display order: owned first, then by lower-cased name.
QList<CommunitySummary> workspaceCommunities(const QList<Channel>& channels);

// The community of the first channel the user owns, if any.
std::optional<QString> ownedCommunityId(const QList<Channel>& channels);

// The state's community, else the stored one, else the first; null without summaries.
const CommunitySummary* resolveSelectedCommunity(const QList<CommunitySummary>& communities,
                                                 const ChannelsScreenState& state,
                                                 const UserPreferences& preferences);
// Within the resolved community: the state's focus, else the stored channel.
std::optional<Channel> resolveFocusedChannel(const CommunitySummary* community,
                                             const ChannelsScreenState& state,
                                             const UserPreferences& preferences);
// The state's opened channel while it is in the resolved community.
std::optional<Channel> resolveOpenedChannel(const CommunitySummary* community,
                                            const ChannelsScreenState& state);

// The first text channel of a community in list order, else its first channel.
std::optional<QString> firstChannelToFocus(const QList<Channel>& channels, const QString& communityId);

// The outcome of revalidating the state against a fresh list.
struct SelectionSync {
  ChannelsScreenState state;  // the state to show
  bool changed = false;       // some id differs from the given state
  bool store = false;         // the pair differs from what is stored
  std::optional<QString> communityId;
  std::optional<QString> channelId;
};
SelectionSync syncedSelection(const QList<CommunitySummary>& communities,
                            const ChannelsScreenState& state, const UserPreferences& preferences);

// The after-frame sync is due: a list with communities and no valid selection.
bool selectionNeedsRepair(const QList<CommunitySummary>& communities, const ChannelsScreenState& state);

// The role texts of headers and cards.
QString communityRoleText(const QString& role);

}  // namespace qorvel
