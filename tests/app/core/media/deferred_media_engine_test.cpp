/*
 * Tests DeferredMediaEngine, which builds its real engine through a factory only on first use and
 * then forwards calls to it, and also tests loading the media module. Deferred wraps a simulated
 * engine with one input and one output device and counts factory calls, so each test can tell
 * whether and how often the real engine was made. When the factory returns no engine, each
 * operation throws engineUnavailable with the factory's message, or yields nullopt for the
 * defaults, and the next operation calls the factory again.
 */
#include "core/media/deferred_media_engine.h"

#include "core/media/media_module.h"
#include "core/media/sound_player.h"
#include "platform/livekit/simulated/simulated_engine.h"
#include "tests/support/await_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

using livekit::LiveKitError;
using livekit::MediaDevice;
using livekit::SimulatedEngine;
using testing::awaitTask;

// With a single device of each kind, the default input and output are unambiguous.
const MediaDevice kMic{QStringLiteral("mic-1"), QStringLiteral("Mic"), MediaDevice::Kind::audioInput};
const MediaDevice kSpeaker{QStringLiteral("out-1"), QStringLiteral("Speaker"), MediaDevice::Kind::audioOutput};

// A deferred engine over a simulated one, counting how often it was made.
struct Deferred {
  Deferred() {
    real->setAudioInputs({kMic});
    real->setAudioOutputs({kSpeaker});
    // The factory hands back the shared simulated engine with an empty message and points at this
    // object, so a Deferred must stay where it was built.
    engine = std::make_shared<DeferredMediaEngine>([this]() -> DeferredMediaEngine::Made {
      ++made;
      return {real, {}};
    });
  }
  std::shared_ptr<SimulatedEngine> real = std::make_shared<SimulatedEngine>();
  std::shared_ptr<DeferredMediaEngine> engine;
  int made = 0;
};

TEST(DeferredMediaEngine, MakesTheRealEngineAtTheFirstUseOnlyAndForwardsToIt) {
  Deferred d;
  EXPECT_EQ(d.made, 0);
  // Nothing is made, and made() stays null, until an operation is used.
  EXPECT_EQ(d.engine->made(), nullptr);

  const auto room = awaitTask(d.engine->createRoom({}));
  EXPECT_EQ(d.made, 1);
  EXPECT_EQ(room, d.real->lastRoom());
  EXPECT_EQ(awaitTask(d.engine->audioInputDevices()), QList<MediaDevice>{kMic});
  EXPECT_EQ(awaitTask(d.engine->audioOutputDevices()), QList<MediaDevice>{kSpeaker});
  EXPECT_EQ(d.engine->defaultAudioInput(), kMic);
  EXPECT_EQ(d.engine->defaultAudioOutput(), kSpeaker);
  const auto track = awaitTask(d.engine->createLocalAudioTrack({}));
  EXPECT_EQ(d.real->localTracks().size(), 1);
  EXPECT_NE(d.engine->createAudioVisualizer(track, {}), nullptr);
  // Still one after all these calls: the engine is made once and reused.
  EXPECT_EQ(d.made, 1);
}

TEST(DeferredMediaEngine, EveryFirstUseMakesIt) {
  // Each operation on its own is a first use.
  const std::function<void(DeferredMediaEngine&)> uses[] = {
      [](DeferredMediaEngine& e) { awaitTask(e.createRoom({})); },
      [](DeferredMediaEngine& e) { awaitTask(e.createLocalAudioTrack({})); },
      [](DeferredMediaEngine& e) { awaitTask(e.audioInputDevices()); },
      [](DeferredMediaEngine& e) { awaitTask(e.audioOutputDevices()); },
      [](DeferredMediaEngine& e) { (void)e.defaultAudioInput(); },
      [](DeferredMediaEngine& e) { (void)e.defaultAudioOutput(); },
  };
  // A fresh Deferred per operation, so each one is checked as the very first use.
  for (const auto& use : uses) {
    Deferred d;
    use(*d.engine);
    EXPECT_EQ(d.made, 1);
    EXPECT_EQ(d.engine->made(), d.real);
  }
}

TEST(DeferredMediaEngine, PassesOnTheRealEnginesDeviceChanges) {
  Deferred d;
  QSignalSpy changed(d.engine.get(), &livekit::MediaEngine::devicesChanged);
  // The engine has to exist first; a change to the real engine's device list then reaches the
  // deferred engine as one devicesChanged.
  awaitTask(d.engine->audioInputDevices());
  d.real->setAudioInputs({});
  EXPECT_EQ(changed.count(), 1);
}

TEST(DeferredMediaEngine, WithoutAnEngineEveryOperationIsUnavailableAndTheNextUseAsksAgain) {
  int asked = 0;
  // This factory always fails with a message that each error must carry.
  DeferredMediaEngine engine([&]() -> DeferredMediaEngine::Made {
    ++asked;
    return {nullptr, QStringLiteral("no module here")};
  });
  try {
    awaitTask(engine.createRoom({}));
    ADD_FAILURE() << "a room without an engine";
  } catch (const LiveKitError& e) {
    EXPECT_EQ(e.code(), LiveKitError::Code::engineUnavailable);
    EXPECT_EQ(e.message(), QStringLiteral("no module here"));
  }
  EXPECT_THROW(awaitTask(engine.audioInputDevices()), LiveKitError);
  EXPECT_THROW(awaitTask(engine.createLocalAudioTrack({})), LiveKitError);
  EXPECT_THROW(engine.createAudioVisualizer(nullptr, {}), LiveKitError);
  EXPECT_EQ(engine.defaultAudioInput(), std::nullopt);
  EXPECT_EQ(engine.defaultAudioOutput(), std::nullopt);
  // Six operations ran, and each asked the factory again: a failed attempt is not remembered.
  EXPECT_EQ(asked, 6);
}

TEST(MediaModule, TheBuiltModuleLoadsAndMakesTheEngineAndTheSoundPlayer) {
  const MediaModuleTable* module = mediaModule();
  // On failure the module loader's error text is printed.
  ASSERT_NE(module, nullptr) << mediaModuleError().toStdString();
  EXPECT_NE(module->createEngine(), nullptr);
  EXPECT_NE(module->createSoundPlayer(), nullptr);
  // A second call returns the same table instead of loading the module again.
  EXPECT_EQ(mediaModule(), module);  // loaded once
}

}  // namespace
}  // namespace qorvel
