/*
 * Defines the global root navigator key, with no widget set yet.
 */
#include "core/router/root_navigator_key.h"

namespace qorvel {

NavigatorKey rootNavigatorKey{QStringLiteral("root"), nullptr};

}  // namespace qorvel
