/*
 * Wraps an engine maker so that the real media engine is made only when an operation first needs
 * it. Every forward goes through engine(), which calls the maker, keeps a successful engine and
 * relays its devicesChanged signal. A failed make leaves nothing kept, so the next call asks the
 * maker again. The coroutine forwards hold a copy of the shared pointer across their await, and
 * the default-device getters turn the unavailable error into no device.
 */
#include "core/media/deferred_media_engine.h"

#include "core/media/media_module.h"
#include "platform/livekit/types.h"

namespace qorvel {

using livekit::LiveKitError;

DeferredMediaEngine::DeferredMediaEngine(Maker maker) : maker_(std::move(maker)) {}

DeferredMediaEngine::~DeferredMediaEngine() = default;

std::shared_ptr<livekit::MediaEngine> DeferredMediaEngine::engine() const {
  if (engine_) return engine_;
  Made made = maker_();
  if (!made.engine) throw LiveKitError(LiveKitError::Code::engineUnavailable, made.error);
  engine_ = std::move(made.engine);
  // engine() is const so the const getters can use it, but connect needs a non-const receiver. The
  // connection is made once, when the engine is first kept.
  auto* self = const_cast<DeferredMediaEngine*>(this);
  connect(engine_.get(), &MediaEngine::devicesChanged, self, &MediaEngine::devicesChanged);
  return engine_;
}

// Each forward keeps the real engine across its await.
QCoro::Task<std::shared_ptr<livekit::Room>> DeferredMediaEngine::createRoom(const livekit::RoomOptions& options) {
  const auto real = engine();
  co_return co_await real->createRoom(options);
}

QCoro::Task<std::shared_ptr<livekit::LocalAudioTrack>> DeferredMediaEngine::createLocalAudioTrack(
    const livekit::AudioCaptureOptions& options) {
  const auto real = engine();
  co_return co_await real->createLocalAudioTrack(options);
}

std::shared_ptr<livekit::AudioVisualizer> DeferredMediaEngine::createAudioVisualizer(
    const std::shared_ptr<livekit::LocalAudioTrack>& track, const livekit::AudioVisualizerOptions& options) {
  return engine()->createAudioVisualizer(track, options);
}

QCoro::Task<QList<livekit::MediaDevice>> DeferredMediaEngine::audioInputDevices() {
  const auto real = engine();
  co_return co_await real->audioInputDevices();
}

QCoro::Task<QList<livekit::MediaDevice>> DeferredMediaEngine::audioOutputDevices() {
  const auto real = engine();
  co_return co_await real->audioOutputDevices();
}

std::optional<livekit::MediaDevice> DeferredMediaEngine::defaultAudioInput() const {
  try {
    return engine()->defaultAudioInput();
  } catch (const LiveKitError&) {
    return std::nullopt;
  }
}

std::optional<livekit::MediaDevice> DeferredMediaEngine::defaultAudioOutput() const {
  try {
    return engine()->defaultAudioOutput();
  } catch (const LiveKitError&) {
    return std::nullopt;
  }
}

std::shared_ptr<livekit::MediaEngine> createDeferredLiveKitEngine() {
  return std::make_shared<DeferredMediaEngine>([]() -> DeferredMediaEngine::Made {
    const MediaModuleTable* module = mediaModule();
    // A module that cannot load gives no engine together with the loader's reason, which engine()
    // then throws as engineUnavailable.
    if (!module) return {nullptr, QStringLiteral("the media module cannot be loaded: ") + mediaModuleError()};
    return {module->createEngine(), {}};
  });
}

}  // namespace qorvel
