/*
 * Splits a location into its normalised path and decoded query, then searches the route table
 * depth first for a chain of routes that takes the whole path. matchLevel tries the routes of one
 * level in table order. Each route takes its pattern's segments and gathers ":name" parameters,
 * then recurses into its children. A failed branch is undone before the next sibling is tried, so
 * the first fitting chain in table order wins. The query is copied onto every level at the end.
 */
#include "platform/router/route_matcher.h"

#include <QStringList>
#include <QUrl>

namespace qorvel::router {
namespace {

// Empty parts are skipped, so "//a/" and "a" both give ["a"]. Doubled, leading and trailing
// slashes never matter.
QStringList segmentsOf(const QString& path) { return path.split(QLatin1Char('/'), Qt::SkipEmptyParts); }

// Query values as forms send them: "+" is a space, then percent-decoding.
QString decodeQueryPart(QString part) {
  // "+" is turned into a space before percent-decoding, so an encoded "%2B" still decodes to a
  // plus.
  part.replace(QLatin1Char('+'), QLatin1Char(' '));
  return QUrl::fromPercentEncoding(part.toUtf8());
}

QString joinPath(const QStringList& segments) { return QLatin1Char('/') + segments.join(QLatin1Char('/')); }

// Joins the parent's pattern with the child's: "/channels" and ":channelId" give
// "/channels/:channelId". A top-level path is returned unchanged.
QString fullPathOf(const QString& parent, const QString& path) {
  if (parent.isEmpty()) return path;
  QString child = path;
  while (child.startsWith(QLatin1Char('/'))) child.remove(0, 1);
  return parent.endsWith(QLatin1Char('/')) ? parent + child : parent + QLatin1Char('/') + child;
}

bool matchLevel(const std::vector<Route>& routes, const QStringList& segments, qsizetype from,
                const QString& parentPattern, QMap<QString, QString> parameters, std::vector<MatchedRoute>& chain) {
  for (const Route& route : routes) {
    const QStringList pattern = segmentsOf(route.path);
    // A pattern with more segments than remain cannot fit. A pattern with no segments takes none
    // and always fits.
    if (from + pattern.size() > segments.size()) continue;
    QMap<QString, QString> found = parameters;
    bool fits = true;
    for (qsizetype i = 0; i < pattern.size() && fits; ++i) {
      const QString& want = pattern[i];
      const QString& have = segments[from + i];
      if (want.startsWith(QLatin1Char(':'))) {
        // The path is split before decoding, so a parameter holding "%2F" keeps its slash inside
        // one value.
        found.insert(want.mid(1), QUrl::fromPercentEncoding(have.toUtf8()));
      } else {
        fits = want == have;
      }
    }
    if (!fits) continue;
    const qsizetype consumed = from + pattern.size();
    const QString fullPath = fullPathOf(parentPattern, route.path);
    MatchedRoute level;
    level.route = &route;
    level.state.matchedLocation = joinPath(segments.mid(0, consumed));
    level.state.fullPath = fullPath;
    level.state.pathParameters = found;
    const std::size_t mark = chain.size();
    chain.push_back(level);
    // Only a route with a builder can end a match. A group that takes the whole path still goes on
    // into its children, where a child with an empty path can take the last step.
    if (consumed == segments.size() && route.builder) return true;
    if (matchLevel(route.routes, segments, consumed, fullPath, found, chain)) return true;
    // Backtracks by dropping every level this route pushed, including its children's.
    chain.resize(mark);
  }
  return false;
}

}  // namespace

ParsedLocation parseLocation(const QString& location) {
  QString rest = location;
  // The fragment is dropped before the query is split off.
  if (const qsizetype hash = rest.indexOf(QLatin1Char('#')); hash >= 0) rest.truncate(hash);
  QString query;
  if (const qsizetype mark = rest.indexOf(QLatin1Char('?')); mark >= 0) {
    query = rest.mid(mark + 1);
    rest.truncate(mark);
  }
  ParsedLocation parsed;
  parsed.path = joinPath(segmentsOf(rest));
  parsed.location = query.isEmpty() ? parsed.path : parsed.path + QLatin1Char('?') + query;
  for (const QString& pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
    const qsizetype eq = pair.indexOf(QLatin1Char('='));
    const QString name = decodeQueryPart(eq < 0 ? pair : pair.left(eq));
    // QMap::insert replaces, so the last of repeated names wins. A name without "=" gets an empty
    // value.
    parsed.query.insert(name, eq < 0 ? QString() : decodeQueryPart(pair.mid(eq + 1)));
  }
  return parsed;
}

std::optional<std::vector<MatchedRoute>> matchRoutes(const std::vector<Route>& routes, const ParsedLocation& location) {
  std::vector<MatchedRoute> chain;
  if (!matchLevel(routes, segmentsOf(location.path), 0, QString(), {}, chain)) return std::nullopt;
  for (auto& level : chain) level.state.queryParameters = location.query;
  return chain;
}

}  // namespace qorvel::router
