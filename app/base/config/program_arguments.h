#pragma once

#include "platform/state/state.h"

#include <QStringList>

namespace qorvel {

// The program's arguments after its name, as the host passed them; empty in tests.
extern const state::Provider<QStringList> programArgumentsProvider;

}  // namespace qorvel
