#include "shell/router/root_navigator_key.h"

namespace qorvel {

// Each scope's key starts with the label "root" and no widget until the root view sets one.
const state::Provider<std::shared_ptr<NavigatorKey>> rootNavigatorKeyProvider([](state::Ref&) {
  return std::make_shared<NavigatorKey>(NavigatorKey{QStringLiteral("root"), nullptr});
});

}  // namespace qorvel
