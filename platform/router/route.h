#pragma once

#include <QMap>
#include <QString>
#include <QUrl>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace qorvel::router {

// Where one page of the stack stands: the route it matched, its location and
// the value it was opened with.
struct RouteState {
  QString location;         // path and query, as navigated to
  QString matchedLocation;  // the path this route matched, without the query
  QString fullPath;         // the route pattern, e.g. "/channels/:channelId"
  QMap<QString, QString> pathParameters;   // decoded
  QMap<QString, QString> queryParameters;  // decoded; the last of repeated names wins
  std::any extra;
  QString pageKey;  // stable while the same page stays on the stack

  std::optional<QString> pathParameter(const QString& name) const;
  std::optional<QString> queryParameter(const QString& name) const;
};

// Builds a route's page under `parent` (the view that will show it): a page built apart and
// then placed is styled twice, its whole tree re-polished when it is reparented.
using PageBuilder = std::function<std::unique_ptr<QWidget>(const RouteState&, QWidget* parent)>;

// One entry of the route table. `path` is absolute at the top level
// ("/channels") and relative below it (":channelId"); ":name" matches one
// segment. A route without a builder only groups its children.
struct Route {
  QString path;
  PageBuilder builder;
  std::vector<Route> routes;
};

}  // namespace qorvel::router
