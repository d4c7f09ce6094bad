/*
 * Resolves the channel a channel route shows: first the channel in the route's extra value, then
 * the matching entry in the workspace's loaded list, then a placeholder voice channel carrying the
 * route's id.
 */
#include "shell/router/channel_route.h"

#include "features/channels/channels_provider.h"

namespace qorvel {

std::optional<Channel> findLoadedChannel(state::Container& container, const QString& id) {
  // Only a list the workspace holds: reading would otherwise start a fetch.
  if (!container.exists(channelsProvider)) return std::nullopt;
  const auto list = container.read(channelsProvider);
  if (!list.hasValue()) return std::nullopt;
  for (const Channel& channel : list.value())
    if (channel.id == id) return channel;
  return std::nullopt;
}

Channel channelForRoute(state::Container& container, const router::RouteState& route) {
  // The extra value only counts when it holds a Channel; a value of any other type is ignored.
  if (const auto* given = std::any_cast<Channel>(&route.extra)) return *given;
  const QString id = route.pathParameter(QStringLiteral("channelId")).value_or(QString());
  if (auto loaded = findLoadedChannel(container, id)) return *loaded;
  Channel placeholder;
  placeholder.id = id;
  placeholder.name = QStringLiteral("语音频道");
  placeholder.type = QStringLiteral("voice");
  return placeholder;
}

}  // namespace qorvel
