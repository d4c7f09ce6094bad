/*
 * Defines the channel list provider, which reads the API client and awaits its channel fetch, plus
 * a refresh that invalidates the provider and awaits the refetch, swallowing any exception.
 */
#include "features/channels/channels_provider.h"

#include "core/api/api_providers.h"

namespace qorvel {

const state::FutureProvider<QList<Channel>> channelsProvider(
    [](state::Ref ref) -> QCoro::Task<QList<Channel>> {
      const auto api = ref.read(apiClientProvider);
      co_return co_await api->channels();
    });

QCoro::Task<void> refreshChannelList(state::Container& container) {
  container.invalidate(channelsProvider);
  try {
    co_await container.future(channelsProvider);
  } catch (const std::exception&) {
    // Recorded in the provider's value.
  }
}

}  // namespace qorvel
