#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace qorvel {

// The one mutable holder shared by the REST client, sign-in, the text channel and
// the voice room: the bearer token and the ban callback.
struct ApiSession {
  // Set and cleared only by the sign-in controller.
  std::optional<QString> token;
  // Set while the sign-in controller lives; called with the ban message.
  std::function<void(const QString&)> onBanned;
};

}  // namespace qorvel
