// Answers the engine's C interface the way LiveKit's engine does, without doing anything:
// every request succeeds with an empty response, and the fuzz target reads the last request
// and sends the events itself through the callback it is handed here.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace {

using EventCallback = void (*)(const std::uint8_t*, std::size_t);

std::mutex g_mutex;
EventCallback g_callback = nullptr;
std::string g_lastRequest;
const std::uint8_t g_emptyResponse = 0;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void livekit_ffi_initialize(EventCallback callback, bool,
                                                                   const char*, const char*) {
  std::lock_guard lock(g_mutex);
  g_callback = callback;
}

__attribute__((visibility("default"))) std::uint64_t livekit_ffi_request(
    const std::uint8_t* data, std::size_t len, const std::uint8_t** response,
    std::size_t* responseLen) {
  {
    std::lock_guard lock(g_mutex);
    g_lastRequest.assign(reinterpret_cast<const char*>(data), len);
  }
  *response = &g_emptyResponse;
  *responseLen = 0;
  return 1;
}

__attribute__((visibility("default"))) bool livekit_ffi_drop_handle(std::uint64_t) {
  return true;
}

__attribute__((visibility("default"))) void livekit_ffi_dispose() {}

// For the fuzz target.
__attribute__((visibility("default"))) EventCallback qorvel_fake_engine_callback() {
  std::lock_guard lock(g_mutex);
  return g_callback;
}

// Copies up to `capacity` bytes of the last request into `out`; returns its whole length.
__attribute__((visibility("default"))) std::size_t qorvel_fake_engine_last_request(
    char* out, std::size_t capacity) {
  std::lock_guard lock(g_mutex);
  g_lastRequest.copy(out, capacity);
  return g_lastRequest.size();
}

}  // extern "C"
