/*
 * Builds a ChannelsScreen over a state container whose providers are swapped for local ones,
 * including an ApiClient with a fixed token aimed at the fake server. SetUp only builds the
 * container, so a test must call show() before workspace(), awaitRefresh(), resize() or save(),
 * all of which reach through `screen`. A subclass supplies its own providers through
 * extraOverrides(), and TearDown releases the screen ahead of the container it was built over.
 */
#pragma once

#include "core/announcements/announcement_providers.h"
#include "core/api/api_providers.h"
#include "design_system/theme/app_theme.h"
#include "features/channels/channels_screen.h"
#include "features/channels/workspace_content_area.h"
#include "features/channels/workspace_controller.h"
#include "features/room/voice_room_state.h"
#include "tests/app/features/channels/workspace_fixtures.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/screenshot.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qorvel::test {

// A workspace screen on a scripted channel list, with scratch preferences, no
// banners, and a REST client that only reaches a local fake server.
class WorkspaceScreenFixture : public ::testing::Test {
 protected:
  FakeHttpServer server;
  ScriptedChannels fetch;
  ScratchPreferences scratch;
  std::unique_ptr<state::Container> container;
  std::unique_ptr<ChannelsScreen> screen;

  void SetUp() override {
    applyAppTheme(AppTheme::dark());
    // The client's base is the fake server's origin plus /api/v1, so every request the screen
    // makes lands on `server`.
    const QString base = server.origin() + QStringLiteral("/api/v1");
    std::vector<state::Override> overrides{
        fetch.override(),
        scratch.override(),
        activeAnnouncementsProvider.overrideWithValue({}),
        updateCheckProvider.overrideWithValue(std::nullopt),
        apiClientProvider.overrideWithValue(std::make_shared<ApiClient>(
            [] { return std::optional<QString>(QStringLiteral("t")); }, [](const QString&) {}, base)),
    };
    // Suite overrides are appended after the defaults and before the container is built, so a
    // suite must supply them by SetUp time.
    for (auto& extra : extraOverrides()) overrides.push_back(std::move(extra));
    container = std::make_unique<state::Container>(std::move(overrides));
  }
  // More overrides for a suite of its own (the signed-in user, the image picker).
  virtual std::vector<state::Override> extraOverrides() { return {}; }
  // The screen was constructed over *container, so it is released first.
  void TearDown() override {
    screen.reset();
    container.reset();
  }
  void show(int width, int height = 760) {
    screen = std::make_unique<ChannelsScreen>(*container);
    screen->resize(width, height);
    screen->show();
    // A failed assertion here returns only from show(); the calling test keeps running.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    QCoreApplication::processEvents();
  }
  WorkspaceController& workspace() { return screen->workspace(); }
  void awaitRefresh() {
    bool done = false;
    // The coroutine lambda starts at once; `done` flips only after refreshChannels() completes,
    // and qWaitFor pumps events for up to 2000 ms so that it can.
    [](WorkspaceController& w, bool& d) -> QCoro::Task<void> {
      co_await w.refreshChannels();
      d = true;
    }(workspace(), done);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 2000));
  }
  void resize(int width) {
    screen->resize(width, screen->height());
    QCoreApplication::processEvents();
  }
  void save(const QString& name) {
    // The content area may be absent; when present its fade is ended so the screenshot shows the
    // settled frame instead of a partial fade.
    if (auto* area = screen->contentArea()) area->finishFade();
    QCoreApplication::processEvents();
    EXPECT_TRUE(qorvel::testing::saveScreenshot(*screen, name));
  }
  // The voice room joined to `channel`, in `status`.
  static VoiceRoomState inRoom(Channel channel, VoiceConnectionStatus status = VoiceConnectionStatus::connected) {
    VoiceRoomState room;
    room.channel = std::move(channel);
    room.status = status;
    room.microphoneEnabled = true;
    return room;
  }
  // Two communities: an owned "Nightfall" (two text, two voice) and a joined "alpha squad".
  static QList<Channel> twoCommunities() {
    return {workspaceChannel("t1", "own", "text", "owner", "Nightfall"),
            workspaceChannel("v1", "own", "voice", "owner", "Nightfall"),
            workspaceChannel("t2", "own", "text", "owner", "Nightfall"),
            workspaceChannel("v2", "own", "voice", "owner", "Nightfall"),
            workspaceChannel("j1", "joined", "text", "member", "alpha squad"),
            workspaceChannel("j2", "joined", "voice", "member", "alpha squad")};
  }
};

}  // namespace qorvel::test
