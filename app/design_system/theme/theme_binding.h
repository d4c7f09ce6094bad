#pragma once

#include "platform/state/state.h"

namespace qorvel {

// Applies the theme of the current theme mode now and after every change,
// for as long as the subscription is kept.
[[nodiscard]] state::Subscription followThemeMode(state::Container& container);

}  // namespace qorvel
