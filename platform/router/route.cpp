/*
 * Looks up one decoded path or query parameter of a route's state; an absent name gives nothing
 * rather than empty text.
 */
#include "platform/router/route.h"

namespace qorvel::router {

std::optional<QString> RouteState::pathParameter(const QString& name) const {
  if (auto it = pathParameters.find(name); it != pathParameters.end()) return *it;
  return std::nullopt;
}

std::optional<QString> RouteState::queryParameter(const QString& name) const {
  if (auto it = queryParameters.find(name); it != queryParameters.end()) return *it;
  return std::nullopt;
}

}  // namespace qorvel::router
