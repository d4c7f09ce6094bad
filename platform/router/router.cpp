/*
 * Keeps a stack of pages built from the route table. resolve matches a location, makes a page of
 * every level that has a builder, and gives the deepest page the full location and extra. It then
 * asks the redirect and follows it hop by hop. go replaces the stack, push adds only the deepest
 * page, pop removes the top one, and refresh runs the redirect again. Every change goes through
 * setStack, which emits changed.
 */
#include "platform/router/router.h"
#include "platform/router/log_category.h"

#include "platform/router/route_matcher.h"

#include <QDebug>
#include <QSet>

Q_LOGGING_CATEGORY(lcRouter, "qorvel.router")

namespace qorvel::router {

Router::Router(std::vector<Route> routes, const QString& initialLocation, Redirect redirect,
               QObject* parent)
    : QObject(parent), routes_(std::move(routes)), redirect_(std::move(redirect)) {
  // If the initial location goes nowhere, the stack stays empty and navigationFailed is emitted
  // during construction.
  go(initialLocation);
}

std::optional<std::vector<PageEntry>> Router::resolve(const QString& location,
                                                      const std::any& extra) {
  QString target = location;
  QSet<QString> seen;
  for (int hop = 0;; ++hop) {
    const ParsedLocation parsed = parseLocation(target);
    auto chain = matchRoutes(routes_, parsed);
    if (!chain) {
      qCWarning(lcRouter).noquote() << "no route for" << parsed.path;
      emit navigationFailed(target, QStringLiteral("no route"));
      return std::nullopt;
    }
    std::vector<PageEntry> pages;
    for (auto& level : *chain) {
      // Group routes make no page. A parent page's location and pageKey are its matched path,
      // without the query.
      if (!level.route->builder) continue;
      level.state.location = level.state.matchedLocation;
      level.state.pageKey = level.state.matchedLocation;
      pages.push_back({level.route, std::move(level.state)});
    }
    // A match always ends on a route with a builder, so there is at least one page here.
    RouteState& leaf = pages.back().state;
    leaf.location = parsed.location;
    leaf.extra = extra;
    seen.insert(parsed.location);

    std::optional<QString> next = redirect_ ? redirect_(leaf) : std::nullopt;
    // A redirect to the same location, after normalising, means the target stands.
    if (!next || parseLocation(*next).location == parsed.location) return pages;
    // The seen set catches loops such as A to B to A. The hop limit caps long chains: with a limit
    // of 10, nine redirects are followed and a tenth fails.
    if (hop + 1 >= kRedirectLimit || seen.contains(parseLocation(*next).location)) {
      qCWarning(lcRouter).noquote() << "redirect loop at" << *next;
      // The failure names the location first asked for, not the redirect target.
      emit navigationFailed(location, QStringLiteral("redirect loop"));
      return std::nullopt;
    }
    target = *next;
  }
}

bool Router::go(const QString& location, std::any extra) {
  auto resolved = resolve(location, extra);
  if (!resolved) return false;
  setStack(std::move(*resolved));
  return true;
}

bool Router::push(const QString& location, std::any extra) {
  auto resolved = resolve(location, extra);
  if (!resolved) return false;
  PageEntry top = std::move(resolved->back());
  // A pushed page is its own page even when the same location is already shown.
  top.state.pageKey =
      QStringLiteral("push:%1:%2").arg(nextPushKey_++).arg(top.state.matchedLocation);
  // Only the deepest page is pushed, so its parent routes are not added to the stack again.
  auto stack = stack_;
  stack.push_back(std::move(top));
  setStack(std::move(stack));
  return true;
}

bool Router::pop() {
  if (!canPop()) return false;
  auto stack = stack_;
  stack.pop_back();
  setStack(std::move(stack));
  return true;
}

void Router::refresh() {
  if (stack_.empty()) return;
  const RouteState& top = stack_.back().state;
  if (!redirect_) return;
  const std::optional<QString> next = redirect_(top);
  // A redirect elsewhere replaces the whole stack through go, keeping the top page's extra.
  if (!next || parseLocation(*next).location == top.location) return;
  go(*next, top.extra);
}

QString Router::matchedLocation() const {
  return stack_.empty() ? QString() : stack_.back().state.matchedLocation;
}

QString Router::location() const {
  return stack_.empty() ? QString() : stack_.back().state.location;
}

const RouteState* Router::state() const {
  return stack_.empty() ? nullptr : &stack_.back().state;
}

void Router::setStack(std::vector<PageEntry> stack) {
  stack_ = std::move(stack);
  emit changed();
}

}  // namespace qorvel::router
