#pragma once

#include "core/api/api_providers.h"
#include "core/preferences/user_preferences_controller.h"
#include "features/room/media_engine_provider.h"
#include "features/room/voice_host.h"
#include "features/room/voice_room_controller.h"
#include "platform/channels/messenger.h"
#include "platform/livekit/simulated/simulated_engine.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/recording_host.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace qorvel::test {

// The real host bridges on a recording host; cues are recorded by name, and
// the leave cue can be made to hang.
class RecordingVoiceHost : public VoiceHost {
 public:
  using VoiceHost::VoiceHost;
  QCoro::Task<void> playCue(VoiceCue cue, bool waitUntilDone) override {
    static const char* const names[] = {"join",   "leave",    "micOn",
                                        "micOff", "deafenOn", "deafenOff"};
    cues << QString::fromLatin1(names[static_cast<int>(cue)]) + (waitUntilDone ? "!" : "");
    if (hangCues) co_await qCoro(&cueGate_, &QObject::objectNameChanged);
  }
  // Ends every cue still hanging, so none is left waiting at exit.
  void releaseCues() { cueGate_.setObjectName(cueGate_.objectName() + QLatin1Char('+')); }
  QStringList cues;
  bool hangCues = false;

 private:
  QObject cueGate_;
};

// A voice controller on the simulated media engine, a fake REST server and a
// recording host, with its preferences in a private file.
class VoiceRoomFixture : public ::testing::Test {
 public:
  static inline const QStringList kServed{"zandrel/sidetone", "zandrel/mic_gain",
                                          "zandrel/ai_denoise", "app/windows_ptt/methods"};

  void SetUp() override {
    for (const QString& channel : kServed) host.serve(channel);
    host.script("zandrel/sidetone", "start", channels::MethodReply::success(true));
    host.script("app/windows_ptt/methods", "start", channels::MethodReply::success(true));
    // A disconnect asks for a pending relocation; by default there is none.
    server.on("GET", "/api/v1/me/voice-relocation", ScriptedReply::json({{"data", nullptr}}));
    const QString base = server.origin() + QStringLiteral("/api/v1");
    const QString settings = dir.filePath("prefs.ini");
    std::vector<state::Override> overrides{
        apiClientProvider.overrideWith([base](state::Ref&) {
          return std::make_shared<ApiClient>([] { return std::optional<QString>("t0ken"); },
                                             [](const QString&) {}, base);
        }),
        mediaEngineProvider.overrideWithValue(mediaEngine()),
        voiceHostProvider.overrideWithValue(voiceHost),
        userPreferencesProvider.overrideWith([settings] {
          return std::make_unique<UserPreferencesController>(
              std::make_unique<QSettings>(settings, QSettings::IniFormat));
        }),
    };
    for (state::Override& extra : extraOverrides()) overrides.push_back(std::move(extra));
    container = std::make_unique<state::Container>(std::move(overrides));
  }
  void TearDown() override {
    voiceHost->releaseCues();
    engine->control().releaseAll();
    container.reset();
    // The teardown runs on after the controller is gone; the host must outlive it.
    waitFor([&] { return voiceHost.use_count() == 1; });
    drain();
  }

  // The engine the controller runs on; the simulated one unless a suite says otherwise.
  virtual std::shared_ptr<livekit::MediaEngine> mediaEngine() { return engine; }
  // What a suite puts in place beyond the fixture's own providers.
  virtual std::vector<state::Override> extraOverrides() { return {}; }

  VoiceRoomController& voice() { return container->notifier(voiceRoomProvider); }
  VoiceRoomState st() { return container->read(voiceRoomProvider); }
  UserPreferences prefs() { return container->read(userPreferencesProvider); }
  void updatePrefs(const std::function<void(UserPreferences::Changes&)>& fill) {
    UserPreferences::Changes changes;
    fill(changes);
    auto& p = container->notifier(userPreferencesProvider);
    p.update(p.state().copyWith(changes));
  }

  static Channel voiceChannel(const QString& id, const QString& role = "member",
                              bool locked = false) {
    Channel c;
    c.id = id;
    c.name = "Voice " + id;
    c.communityId = "c1";
    c.communityRole = role;
    c.voiceLocked = locked;
    return c;
  }
  // The two replies a join needs.
  void scriptJoin(const QString& id, bool holdToken = false) {
    const QByteArray path = "/api/v1/channels/" + id.toUtf8();
    server.on("GET", path + "/messages",
              ScriptedReply::json({{"data", Json::array({{{"id", "m1"}, {"body", "hi"}}})}}));
    ScriptedReply token = ScriptedReply::json(
        {{"data", {{"url", "wss://lk.test"}, {"token", "tok-" + id.toStdString()}}}});
    server.on("POST", path + "/voice-token", holdToken ? token.held() : token);
  }
  // Joins and waits until connected.
  void join(const QString& id, const QString& role = "member") {
    scriptJoin(id);
    testing::awaitTask(voice().connect(voiceChannel(id, role)));
    ASSERT_EQ(st().status, VoiceConnectionStatus::connected);
    drain();
  }
  std::shared_ptr<livekit::SimulatedRoom> room() { return engine->lastRoom(); }
  std::shared_ptr<livekit::SimulatedLocalParticipant> local() {
    return room()->simulatedLocalParticipant();
  }
  // Runs a task in the background; the flag turns true when it ends.
  static std::shared_ptr<bool> start(QCoro::Task<void> task) {
    auto done = std::make_shared<bool>(false);
    [](QCoro::Task<void> t, std::shared_ptr<bool> d) -> QCoro::Task<void> {
      try {
        co_await std::move(t);
      } catch (...) {
      }
      *d = true;
    }(std::move(task), done);
    return done;
  }
  static bool waitFor(const std::function<bool()>& condition, int ms = 5000) {
    return condition() || QTest::qWaitFor(condition, ms);
  }
  static void drain() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  }
  // Host calls on one channel, in order.
  QStringList hostCalls(const QString& prefix) const {
    QStringList out;
    for (const QString& c : host.calls)
      if (c.startsWith(prefix)) out << c;
    return out;
  }

  FakeHttpServer server;
  QTemporaryDir dir;
  std::shared_ptr<livekit::SimulatedEngine> engine = std::make_shared<livekit::SimulatedEngine>();
  channels::MessengerLink link;
  testing::RecordingHost host{link.host()};
  std::shared_ptr<RecordingVoiceHost> voiceHost = std::make_shared<RecordingVoiceHost>(link.app());
  std::unique_ptr<state::Container> container;
};

}  // namespace qorvel::test
