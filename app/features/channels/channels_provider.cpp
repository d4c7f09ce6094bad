#include "features/channels/channels_provider.h"

#include "core/api/api_providers.h"

namespace qorvel {

const state::FutureProvider<QList<Channel>> channelsProvider(
    [](state::Ref ref) -> QCoro::Task<QList<Channel>> {
      const auto api = ref.read(apiClientProvider);
      co_return co_await api->channels();
    });

}  // namespace qorvel
