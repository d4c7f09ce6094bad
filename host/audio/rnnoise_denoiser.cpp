#include "host/audio/rnnoise_denoiser.h"

#include "rnnoise_trap.h"
#include "rnnoise_wasm.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

// The translated module's imports (emscripten's, by the pinned build's short names) and its
// exports, also by their short names:
//   c memory   d __wasm_call_ctors   f rnnoise_create   g malloc   h rnnoise_destroy
//   i free     j rnnoise_process_frame(state, out, in)
struct Z_a_instance_t {
  Z_rnnoise_instance_t* module = nullptr;
};

namespace {

constexpr u32 kFrameBytes = qorvel::host::FrameDenoiser::kFrameSamples * sizeof(float);
constexpr u32 kPageBytes = 65536;

wasm_rt_memory_t* memoryOf(Z_a_instance_t* env) {
  return Z_rnnoiseZ_c(env->module);
}

bool inBounds(const wasm_rt_memory_t* memory, u32 offset, u32 size) {
  return offset <= memory->size && size <= memory->size - offset;
}

// The runtime's call-depth count is one plain global: one call into any state at a time.
std::mutex& moduleMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

extern "C" {

void qorvel_rnnoise_trap(int) {
  std::abort();
}

// emscripten_resize_heap: grows the memory to at least `requested` bytes; 1 when it did.
u32 Z_aZ_a(Z_a_instance_t* env, u32 requested) {
  wasm_rt_memory_t* memory = memoryOf(env);
  if (requested <= memory->size) return 1;
  const u64 pages = (u64(requested) + kPageBytes - 1) / kPageBytes;
  if (pages > memory->max_pages) return 0;
  return wasm_rt_grow_memory(memory, u32(pages - memory->pages)) == u32(-1) ? 0 : 1;
}

// emscripten_memcpy_big: a copy inside the memory.
void Z_aZ_b(Z_a_instance_t* env, u32 destination, u32 source, u32 size) {
  wasm_rt_memory_t* memory = memoryOf(env);
  if (!inBounds(memory, destination, size) || !inBounds(memory, source, size))
    qorvel_rnnoise_trap(WASM_RT_TRAP_OOB);
  std::memmove(memory->data + destination, memory->data + source, size);
}

}  // extern "C"

namespace qorvel::host {
namespace {

class RnnoiseDenoiser final : public FrameDenoiser {
 public:
  RnnoiseDenoiser() {
    static std::once_flag initialised;
    std::call_once(initialised, [] {
      wasm_rt_init();
      Z_rnnoise_init_module();
    });
    std::lock_guard lock(moduleMutex());
    env_.module = &module_;
    Z_rnnoise_instantiate(&module_, &env_);
    Z_rnnoiseZ_d(&module_);
    state_ = Z_rnnoiseZ_f(&module_, 0);  // the built-in model
    in_ = Z_rnnoiseZ_g(&module_, kFrameBytes);
    out_ = Z_rnnoiseZ_g(&module_, kFrameBytes);
  }

  ~RnnoiseDenoiser() override {
    std::lock_guard lock(moduleMutex());
    if (state_) Z_rnnoiseZ_h(&module_, state_);
    Z_rnnoise_free(&module_);
  }

  RnnoiseDenoiser(const RnnoiseDenoiser&) = delete;
  RnnoiseDenoiser& operator=(const RnnoiseDenoiser&) = delete;

  bool valid() const {
    const wasm_rt_memory_t* memory = &module_.w2c_c;
    return state_ && inBounds(memory, in_, kFrameBytes) && inBounds(memory, out_, kFrameBytes) &&
           in_ && out_;
  }

  void processFrame(float* out, const float* in) override {
    std::lock_guard lock(moduleMutex());
    // The memory may have moved when it grew: its address is read for every frame.
    std::memcpy(module_.w2c_c.data + in_, in, kFrameBytes);
    Z_rnnoiseZ_j(&module_, state_, out_, in_);
    std::memcpy(out, module_.w2c_c.data + out_, kFrameBytes);
  }

 private:
  Z_a_instance_t env_;
  Z_rnnoise_instance_t module_{};
  u32 state_ = 0;
  u32 in_ = 0;
  u32 out_ = 0;
};

}  // namespace

std::unique_ptr<FrameDenoiser> makeRnnoiseDenoiser() {
  auto denoiser = std::make_unique<RnnoiseDenoiser>();
  if (!denoiser->valid()) return nullptr;
  return denoiser;
}

}  // namespace qorvel::host
