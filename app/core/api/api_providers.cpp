/*
 * Builds the run's one session and REST client. The client holds the session only weakly and looks
 * up its token and ban callback through it at each use.
 */
#include "core/api/api_providers.h"

namespace qorvel {

const state::Provider<std::shared_ptr<ApiSession>> apiSessionProvider([](state::Ref&) {
  return std::make_shared<ApiSession>();
});

const state::Provider<std::shared_ptr<ApiClient>> apiClientProvider([](state::Ref& ref) {
  std::weak_ptr<ApiSession> session = ref.read(apiSessionProvider);
  return std::make_shared<ApiClient>(
      [session]() -> std::optional<QString> {
        const auto live = session.lock();
        // A session that is gone means requests carry no token.
        return live ? live->token : std::nullopt;
      },
      [session](const QString& message) {
        const auto live = session.lock();
        if (live && live->onBanned) live->onBanned(message);
      });
});

}  // namespace qorvel
