/*
 * Builds the application's route table and the router provider that puts it behind the sign-in
 * gate. Each route's builder captures the container pointer and constructs its screen when the
 * route is shown, and the settings and channel pages install back actions that pop the page
 * router. A listener on the auth provider calls refresh on every auth change, so the gate is
 * applied again to the current location.
 */
#include "shell/router/app_router.h"

#include "core/auth/auth_controller.h"
#include "core/navigation/page_router.h"
#include "features/auth/auth_screen.h"
#include "features/channels/channels_screen.h"
#include "features/channels/join_invite_screen.h"
#include "features/chat/text_channel_screen.h"
#include "features/profile/settings_screen.h"
#include "features/room/room_screen.h"
#include "shell/loading_screen.h"
#include "shell/router/channel_route.h"
#include "shell/router/sign_in_gate.h"

namespace qorvel {

using router::Route;
using router::RouteState;

QString initialLocation(const QString& platformRoute) {
  // Both an empty route and "/" start at "/loading", where the gate waits for the sign-in state;
  // any other route, such as "/join/abc", is kept as given.
  return platformRoute == QStringLiteral("/") || platformRoute.isEmpty()
             ? QStringLiteral("/loading")
             : platformRoute;
}

std::vector<Route> appRoutes(state::Container& c) {
  auto* container = &c;
  // One builder is shared by "/settings/profile" and "/settings", so both show the same screen.
  auto settings = [container](const RouteState&, QWidget* parent) {
    auto screen = std::make_unique<SettingsScreen>(*container, parent);
    // Opened over the workspace: back returns to it; opened alone, back goes to the channels.
    screen->setBackAction([container] {
      const auto router = container->read(pageRouterProvider);
      // When pop returns false, the router goes to "/channels" instead.
      if (router && !router->pop()) router->go(QStringLiteral("/channels"));
    });
    return screen;
  };
  return {
      {"/loading",
       [](const RouteState&, QWidget* parent) { return std::make_unique<LoadingScreen>(parent); },
       {}},
      {"/auth",
       [container](const RouteState&, QWidget* parent) {
         return std::make_unique<AuthScreen>(*container, parent);
       },
       {}},
      {"/settings/profile", settings, {}},
      {"/settings", settings, {}},
      {"/join/:code",
       [container](const RouteState& s, QWidget* parent) {
         return std::make_unique<JoinInviteScreen>(
             *container, s.pathParameter(QStringLiteral("code")).value_or(QString()), parent);
       },
       {}},
      {"/channels",
       [container](const RouteState&, QWidget* parent) {
         return std::make_unique<ChannelsScreen>(*container, parent);
       },
       {{":channelId",
         [container](const RouteState& s, QWidget* parent) -> std::unique_ptr<QWidget> {
           Channel channel = channelForRoute(*container, s);
           // Only a channel whose type is "text" gets the text screen; every other type, including
           // the placeholder, opens as a voice room.
           if (channel.type == QStringLiteral("text")) {
             auto screen =
                 std::make_unique<TextChannelScreen>(*container, std::move(channel), parent);
             // A page pushed over the workspace: back returns to it.
             screen->setBackAction([container] {
               if (const auto router = container->read(pageRouterProvider)) router->pop();
             });
             return screen;
           }
           auto room = std::make_unique<RoomScreen>(*container, std::move(channel),
                                                    std::function<void()>{}, parent);
           // A page pushed over the workspace: closing it returns there.
           room->setRoutePop([container] {
             const auto router = container->read(pageRouterProvider);
             // Reports false without popping when the router is gone or has nothing to pop.
             if (!router || !router->canPop()) return false;
             return router->pop();
           });
           return room;
         },
         {}}}},
  };
}

const state::Provider<std::shared_ptr<router::Router>> routerProvider([](state::Ref& ref) {
  state::Container* container = &ref.container();
  auto router = std::make_shared<router::Router>(
      appRoutes(*container), initialLocation(),
      // Read, not watched: the gate asks afresh on every navigation.
      [container](const RouteState& target) {
        return signInGate(container->read(authProvider), target);
      });
  // The listener holds only a weak pointer, so it does not keep the router alive.
  std::weak_ptr<router::Router> weak = router;
  ref.listen(authProvider, [weak](const AuthState&) {
    if (auto live = weak.lock()) live->refresh();
  });
  return router;
});

state::Override pageRouterOverride() {
  return pageRouterProvider.overrideWith([](state::Ref& ref) { return ref.read(routerProvider); });
}

}  // namespace qorvel
