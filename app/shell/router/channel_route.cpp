#include "shell/router/channel_route.h"

namespace qorvel {

std::optional<Channel> findLoadedChannel(state::Container&, const QString&) {
  return std::nullopt;
}

Channel channelForRoute(state::Container& container, const router::RouteState& route) {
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
