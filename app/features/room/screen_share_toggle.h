#pragma once

#include "platform/state/state.h"

#include <QCoroTask>

class QWidget;

namespace qorvel {

// The room page's share button: stops a running share; otherwise asks the picker, keeps the
// chosen tier and sound flag in the preferences (also when the share then fails) and starts
// the share with them. Nothing happens when the picker is closed without a choice or the page
// is gone by then.
QCoro::Task<void> toggleScreenShare(QWidget* page, state::Container& container);

}  // namespace qorvel
