#pragma once

#include "platform/router/route.h"

#include <QString>

#include <optional>
#include <vector>

namespace qorvel::router {

// A location split into its path and decoded query.
struct ParsedLocation {
  QString path;  // normalised: leading "/", no trailing "/" (except the root)
  QString location;  // path plus "?" and the query when there is one
  QMap<QString, QString> query;
};
ParsedLocation parseLocation(const QString& location);

// One level of a match: the route and its state (location and extra not set).
struct MatchedRoute {
  const Route* route = nullptr;
  RouteState state;
};

// The chain of routes from the top level down to the one that takes the whole
// path, or nothing when no route does.
std::optional<std::vector<MatchedRoute>> matchRoutes(const std::vector<Route>& routes, const ParsedLocation& location);

}  // namespace qorvel::router
