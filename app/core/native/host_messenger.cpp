#include "core/native/host_messenger.h"

namespace qorvel {
namespace {
channels::Messenger* g_messenger = nullptr;
}

void setHostMessenger(channels::Messenger* messenger) { g_messenger = messenger; }

const state::Provider<channels::Messenger*> hostMessengerProvider([](state::Ref&) { return g_messenger; });

}  // namespace qorvel
