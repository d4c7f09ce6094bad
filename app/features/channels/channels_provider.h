#pragma once

#include "core/models/channel.h"
#include "platform/state/state.h"

#include <QList>

namespace qorvel {

// The one flat list of the user's channels across all communities. Fetched when
// first watched, dropped when nothing watches it, refreshed only by invalidation.
extern const state::FutureProvider<QList<Channel>> channelsProvider;

}  // namespace qorvel
