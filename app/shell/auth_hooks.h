#pragma once

#include "core/auth/auth_hooks.h"

namespace qorvel {

// What sign-in runs around the voice room and the sound cues.
AuthHooks shellAuthHooks();

}  // namespace qorvel
