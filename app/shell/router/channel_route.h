#pragma once

#include "core/models/channel.h"
#include "platform/router/route.h"
#include "platform/state/state.h"

#include <optional>

namespace qorvel {

// The channel a "/channels/:channelId" page shows: the one it was opened with,
// else the loaded channel with that id, else a placeholder voice channel.
Channel channelForRoute(state::Container& container, const router::RouteState& route);

// The channel with this id in the workspace's loaded channel list, if it is
// there, so that a text channel never reopens as a voice room.
std::optional<Channel> findLoadedChannel(state::Container& container, const QString& id);

}  // namespace qorvel
