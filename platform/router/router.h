#pragma once

#include "platform/router/route.h"

#include <QObject>
#include <QString>

#include <any>
#include <functional>
#include <optional>
#include <vector>

namespace qorvel::router {

// The pages on the stack, bottom first.
struct PageEntry {
  const Route* route = nullptr;
  RouteState state;
};

// The declarative router: a route table, a page stack built from it, and a
// redirect consulted on every navigation and on refresh().
class Router : public QObject {
  Q_OBJECT

 public:
  // Gets the target's state (of its deepest route); returns where to go instead, or nothing.
  using Redirect = std::function<std::optional<QString>(const RouteState& target)>;
  static constexpr int kRedirectLimit = 10;

  Router(std::vector<Route> routes, const QString& initialLocation, Redirect redirect = {}, QObject* parent = nullptr);

  // Replaces the stack with the pages of `location` (a child route stands on its parents).
  bool go(const QString& location, std::any extra = {});
  // Puts the page of `location` on top of the current ones.
  bool push(const QString& location, std::any extra = {});
  // Removes the top page; false when it is the only one.
  bool pop();
  bool canPop() const { return stack_.size() > 1; }
  // Runs the redirect again for the current location.
  void refresh();

  // The top page's matched path, and its whole location with the query.
  QString matchedLocation() const;
  QString location() const;
  const RouteState* state() const;
  const std::vector<PageEntry>& stack() const { return stack_; }

 signals:
  // The stack changed.
  void changed();
  // A navigation went nowhere: unknown location or a redirect loop.
  void navigationFailed(const QString& location, const QString& reason);

 private:
  // The pages of `location` after redirects, or nothing when it goes nowhere.
  std::optional<std::vector<PageEntry>> resolve(const QString& location, const std::any& extra);
  void setStack(std::vector<PageEntry> stack);

  std::vector<Route> routes_;
  Redirect redirect_;
  std::vector<PageEntry> stack_;
  quint64 nextPushKey_ = 1;
};

}  // namespace qorvel::router
