#pragma once

#include "core/models/channel.h"
#include "platform/state/state.h"

#include <QCoroTask>
#include <QList>

namespace qorvel {

// The one flat list of the user's channels across all communities. Fetched when
// first watched, dropped when nothing watches it, refreshed only by invalidation;
// a refresh keeps the previous list as the value until the new one arrives.
extern const state::FutureProvider<QList<Channel>> channelsProvider;

// Invalidates the list and waits for the new one. A failed fetch is not thrown:
// it stays in the provider, where the list shows it.
QCoro::Task<void> refreshChannelList(state::Container& container);

}  // namespace qorvel
