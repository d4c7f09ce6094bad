/*
 * Reports presence to the API on a timer while signed in, adding the host-detected activity when
 * sharing is on. The provider builds one service, starts and stops it on auth changes, and sends
 * one extra report when sharing changes. Reports are fired detached, so neither the timer nor
 * start awaits them.
 */
#include "core/presence/presence_service.h"

#include "base/async/detached.h"
#include "core/api/api_client.h"
#include "core/api/api_providers.h"
#include "core/auth/auth_controller.h"
#include "core/native/activity_bridge.h"
#include "core/native/host_messenger.h"
#include "core/preferences/user_preferences_controller.h"

namespace qorvel {

PresenceService::PresenceService(PresenceDeps deps) : deps_(std::move(deps)) {}

PresenceService::~PresenceService() = default;

void PresenceService::start() {
  // Stopping first means a repeated start replaces the timer instead of adding a second one.
  stop();
  timer_ = std::make_unique<QTimer>();
  timer_->setInterval(deps_.interval);
  QObject::connect(timer_.get(), &QTimer::timeout,
                   [this] { detached(reportOnce(), "presence tick"); });
  timer_->start();
  // The first report goes out now rather than one interval later.
  detached(reportOnce(), "presence tick");
}

void PresenceService::stop() {
  timer_.reset();
}

// Past the first await only locals are used: the service may be gone by then.
QCoro::Task<void> PresenceService::reportOnce() {
  if (!deps_.signedIn()) co_return;
  // A local copy keeps the client alive across the awaits even if the service is destroyed.
  const std::shared_ptr<ApiClient> api = deps_.api;
  std::optional<NativeActivity> found;
  if (deps_.shareActivityStatus() && deps_.messenger)
    found = co_await detectNativeActivity(deps_.messenger);
  std::optional<QString> type;
  std::optional<QString> name;
  if (found) {
    type = found->type;
    name = found->name;
  }
  try {
    co_await api->updatePresence(type, name);
  } catch (const std::exception&) {
    // Dropped: the next tick tries again.
  }
}

const state::Provider<std::shared_ptr<PresenceService>> presenceServiceProvider(
    [](state::Ref& ref) {
      state::Container* container = &ref.container();
      const auto signedIn = [container] {
        return container->read(authProvider).status == AuthStatus::signedIn;
      };
      auto service = std::make_shared<PresenceService>(PresenceDeps{
          .api = ref.read(apiClientProvider),
          .messenger = ref.read(hostMessengerProvider),
          .signedIn = signedIn,
          .shareActivityStatus =
              [container] { return container->read(userPreferencesProvider).shareActivityStatus; },
      });
      // Listeners hold only a weak pointer, so they never keep the service alive.
      std::weak_ptr<PresenceService> weak = service;
      // Every signed-in state restarts the timer, also one that only changes the user or busy.
      ref.listen(authProvider, [weak](const AuthState& next) {
        const auto live = weak.lock();
        if (!live) return;
        if (next.status == AuthStatus::signedIn)
          live->start();
        else
          live->stop();
      });
      // The last seen sharing flag, shared with the listener so only a real change reports; e.g.
      // false to false is ignored.
      auto sharing = std::make_shared<bool>(ref.read(userPreferencesProvider).shareActivityStatus);
      ref.listen(userPreferencesProvider, [weak, sharing, signedIn](const UserPreferences& next) {
        if (next.shareActivityStatus == *sharing) return;
        *sharing = next.shareActivityStatus;
        const auto live = weak.lock();
        if (live && signedIn()) detached(live->reportOnce(), "presence tick");
      });
      // Starts at once when already signed in at build time.
      if (signedIn()) service->start();
      ref.onDispose([weak] {
        if (const auto live = weak.lock()) live->stop();
      });
      return service;
    });

}  // namespace qorvel
