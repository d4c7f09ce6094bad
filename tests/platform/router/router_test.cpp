/*
 * Drives Router through go, push, pop and refresh, and drives RouterView as it follows the
 * router's stack. go replaces the stack with the chain of matched routes, so a child lands on its
 * parent; push adds one page on top; pop removes the top page but leaves the last. Every
 * navigation and refresh passes through the redirect callback, which may send the target on, up to
 * kRedirectLimit hops. A failed navigation leaves the stack alone and emits navigationFailed.
 * RouterView builds each page as its own child, shows the top one and keeps the ones beneath
 * alive.
 */
#include "platform/router/router.h"
#include "platform/router/router_view.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace qorvel::router {
namespace {

// Each page is a label naming its pattern and location, so tests see what is shown.
PageBuilder label(const QString& name) {
  return [name](const RouteState& state, QWidget* parent) {
    auto page = std::make_unique<QLabel>(name + QLatin1Char(' ') + state.location, parent);
    page->setObjectName(name);
    return page;
  };
}

std::vector<Route> table() {
  return {
      {"/loading", label("loading"), {}},
      {"/auth", label("auth"), {}},
      {"/join/:code", label("join"), {}},
      {"/settings", label("settings"), {}},
      {"/channels", label("channels"), {{":channelId", label("channel"), {}}}},
  };
}

QStringList locations(const Router& router) {
  QStringList list;
  for (const auto& entry : router.stack()) list << entry.state.location;
  return list;
}

TEST(Router, StartsAtTheInitialLocation) {
  Router router(table(), "/loading");
  EXPECT_EQ(router.location(), "/loading");
  EXPECT_FALSE(router.canPop());
}

TEST(Router, GoPutsAChildOnItsParentAndKeepsTheQueryAndExtra) {
  Router router(table(), "/loading");
  QSignalSpy changed(&router, &Router::changed);
  // The extra goes to the deepest level only; the parent /channels level built for the chain has
  // none.
  ASSERT_TRUE(router.go("/channels/42?x=1", std::any(QStringLiteral("the channel"))));
  EXPECT_EQ(locations(router), (QStringList{"/channels", "/channels/42?x=1"}));
  EXPECT_EQ(router.matchedLocation(), "/channels/42");
  EXPECT_EQ(router.location(), "/channels/42?x=1");
  EXPECT_EQ(router.state()->pathParameter("channelId"), "42");
  EXPECT_EQ(router.state()->queryParameter("x"), "1");
  EXPECT_FALSE(router.state()->queryParameter("y").has_value());
  EXPECT_EQ(std::any_cast<QString>(router.state()->extra), "the channel");
  EXPECT_FALSE(router.stack().front().state.extra.has_value());
  // One changed signal covers the whole navigation, not one per level.
  EXPECT_EQ(changed.count(), 1);

  ASSERT_TRUE(router.pop());  // back to the parent route
  EXPECT_EQ(router.location(), "/channels");
}

TEST(Router, PushAndPopKeepThePagesBeneath) {
  Router router(table(), "/channels");
  router.push("/settings", std::any(7));
  router.push("/join/ABCD");
  EXPECT_EQ(locations(router), (QStringList{"/channels", "/settings", "/join/ABCD"}));
  EXPECT_EQ(std::any_cast<int>(router.stack()[1].state.extra), 7);
  EXPECT_TRUE(router.pop());
  EXPECT_TRUE(router.pop());
  EXPECT_FALSE(router.pop());  // the last page stays
  EXPECT_EQ(locations(router), QStringList{"/channels"});
}

TEST(Router, AnUnknownLocationChangesNothing) {
  Router router(table(), "/loading");
  QSignalSpy failed(&router, &Router::navigationFailed);
  EXPECT_FALSE(router.go("/nowhere"));
  EXPECT_FALSE(router.push("/nowhere"));
  EXPECT_EQ(router.location(), "/loading");
  EXPECT_EQ(failed.count(), 2);
}

// A gate like the sign-in one: while signed out, everything but /auth goes there.
struct Gate {
  bool signedIn = false;
  int calls = 0;
  // Signed out, anything but /auth goes to /auth, with the target's full location, query included,
  // percent-encoded as redirect. Signed in, /auth goes to that redirect, or to /channels without
  // one. Otherwise nothing changes.
  std::optional<QString> operator()(const RouteState& target) {
    ++calls;
    if (!signedIn && target.matchedLocation != "/auth")
      return "/auth?redirect=" + QString::fromUtf8(QUrl::toPercentEncoding(target.location));
    if (signedIn && target.matchedLocation == "/auth") return target.queryParameter("redirect").value_or("/channels");
    return std::nullopt;
  }
};

TEST(Router, TheRedirectRunsOnEveryNavigationAndOnRefresh) {
  auto gate = std::make_shared<Gate>();
  // The lambda holds a copy of the shared pointer, so flipping signedIn later reaches the same
  // Gate.
  Router router(table(), "/channels/42?x=1", [gate](const RouteState& t) { return (*gate)(t); });
  // The initial location passes through the callback too.
  EXPECT_EQ(router.location(), "/auth?redirect=%2Fchannels%2F42%3Fx%3D1");

  router.push("/settings");
  EXPECT_EQ(router.location(), "/auth?redirect=%2Fsettings");
  router.go("/auth?redirect=%2Fchannels%2F42%3Fx%3D1");

  gate->signedIn = true;
  EXPECT_EQ(router.location(), "/auth?redirect=%2Fchannels%2F42%3Fx%3D1");  // nothing until refresh
  // refresh runs the callback on the current page; /auth now redirects to the decoded
  // /channels/42?x=1, which lands as parent and child.
  router.refresh();
  EXPECT_EQ(locations(router), (QStringList{"/channels", "/channels/42?x=1"}));

  const int before = gate->calls;
  router.refresh();  // nothing to redirect: stack unchanged
  EXPECT_EQ(gate->calls, before + 1);
  EXPECT_EQ(router.location(), "/channels/42?x=1");
}

TEST(Router, ARedirectLoopIsCutOff) {
  int calls = 0;
  Router router(table(), "/loading", [&](const RouteState& t) -> std::optional<QString> {
    ++calls;
    if (t.matchedLocation == "/loading") return std::nullopt;
    return t.matchedLocation == "/auth" ? "/settings" : "/auth";  // forever between the two
  });
  QSignalSpy failed(&router, &Router::navigationFailed);
  // Reset after construction, since the initial /loading also passed through the callback.
  calls = 0;
  EXPECT_FALSE(router.go("/channels"));
  EXPECT_EQ(router.location(), "/loading");
  EXPECT_EQ(failed.count(), 1);
  EXPECT_LE(calls, Router::kRedirectLimit);

  // A chain that never repeats still stops at the hop limit.
  int hops = 0;
  Router endless(table(), "/loading", [&](const RouteState& t) -> std::optional<QString> {
    // Only join routes redirect, because /loading's matched location is not /join/ plus an empty
    // code. Each hop goes to a new code, so no location repeats, and hops reach exactly
    // kRedirectLimit before go fails.
    if (t.matchedLocation != "/join/" + t.pathParameter("code").value_or("")) return std::nullopt;
    return "/join/" + QString::number(++hops);
  });
  EXPECT_FALSE(endless.go("/join/0"));
  EXPECT_EQ(hops, Router::kRedirectLimit);
}

TEST(RouterView, ShowsTheTopPageAndKeepsThoseBeneath) {
  Router router(table(), "/channels");
  RouterView view(&router);
  auto shownName = [&] { return view.currentWidget()->objectName(); };
  EXPECT_EQ(shownName(), "channels");
  QPointer<QWidget> channels = view.currentWidget();

  router.push("/settings");
  EXPECT_EQ(shownName(), "settings");
  EXPECT_EQ(view.pages().size(), 2);
  EXPECT_EQ(view.pages().front(), channels);  // still alive beneath

  router.pop();
  EXPECT_EQ(view.currentWidget(), channels.data());

  router.go("/channels/42");
  EXPECT_EQ(shownName(), "channel");
  EXPECT_EQ(view.pages().front(), channels);  // the parent page is the same page
  EXPECT_EQ(qobject_cast<QLabel*>(view.currentWidget())->text(), "channel /channels/42");

  QPointer<QWidget> first = view.currentWidget();
  router.go("/channels/43");
  EXPECT_EQ(qobject_cast<QLabel*>(view.currentWidget())->text(), "channel /channels/43");
  // The replaced page is only gone once deferred deletes are processed; the label text shows that
  // a new page was built for /channels/43.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());  // the replaced page is gone
}

// Built in place: a page built apart would be styled again, all of it, when placed.
TEST(RouterView, BuildsEachPageUnderItself) {
  QList<QWidget*> parents;
  std::vector<Route> routes = {{"/loading",
                                [&](const RouteState&, QWidget* parent) {
                                  parents << parent;
                                  return std::make_unique<QWidget>(parent);
                                },
                                {}}};
  Router router(routes, "/loading");
  RouterView view(&router);
  ASSERT_EQ(parents.size(), 1);
  EXPECT_EQ(parents[0], &view);
  EXPECT_EQ(view.currentWidget()->parentWidget(), &view);
}

TEST(RouterView, APageThatNavigatesWhileBuiltEndsOnTheNewPage) {
  Router* routerPtr = nullptr;
  std::vector<Route> routes = table();
  routes.push_back({"/bounce",
                    [&](const RouteState&, QWidget* parent) {
                      // The builder navigates while the view is still building it. The view must
                      // end on settings with a single page, showing neither the bounce page nor
                      // both.
                      routerPtr->go("/settings");
                      return std::make_unique<QWidget>(parent);
                    },
                    {}});
  Router router(routes, "/loading");
  // Set only after the router exists; the builder needs it only once /bounce is visited.
  routerPtr = &router;
  RouterView view(&router);
  router.go("/bounce");
  EXPECT_EQ(view.currentWidget()->objectName(), "settings");
  EXPECT_EQ(view.count(), 1);
}

}  // namespace
}  // namespace qorvel::router
