#pragma once

#include "core/preferences/user_preferences.h"
#include "platform/state/state.h"

#include <QCoroTask>

namespace qorvel {

// Stores `next`; with a voice room in any state but idle, then hands the room every voice
// value of the record, one call after another, whichever value changed (a failed call does
// not stop the rest), and ends with the record's voice values as `next` has them.
QCoro::Task<void> updateVoicePreferences(state::Container& container, UserPreferences next);

}  // namespace qorvel
