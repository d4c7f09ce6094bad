#pragma once

#include "base/json/json.h"

#include <QString>

namespace qorvel {

// A community's invite code and its shareable link.
struct CommunityInvite {
  QString code{};
  QString url{};

  static CommunityInvite fromJson(const Json& json);
};

}  // namespace qorvel
