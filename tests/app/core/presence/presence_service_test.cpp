/*
 * Tests PresenceService directly against a fake HTTP server and an in-process MessengerLink, whose
 * host side answers the activity channel. While signed in, each report asks the host to detect the
 * activity, unless sharing is off. The report is then sent as activity_type and activity_name in a
 * PUT to the presence endpoint. Signed-in state and sharing come from callbacks that read the
 * fixture's flags, so tests change them between reports. Replies without a usable type and name,
 * or with no handler at all, are reported as two nulls.
 */
#include "core/presence/presence_service.h"

#include "core/api/api_client.h"
#include "platform/channels/contracts/contracts.h"
#include "platform/channels/messenger.h"
#include "platform/channels/method_result.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_http_server.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace qorvel {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::ScriptedReply;

namespace activity = channels::contracts::activity;

class Presence : public ::testing::Test {
 protected:
  void SetUp() override {
    server.on("PUT", "/api/v1/me/presence", ScriptedReply::empty(204));
    // The token callback returns a fixed token, which is sent as a Bearer header. The second
    // callback ignores its argument.
    service = std::make_unique<PresenceService>(PresenceDeps{
        .api = std::make_shared<ApiClient>([] { return std::optional<QString>("1|t"); },
                                           [](const QString&) {}, server.url("/api/v1").toString()),
        .messenger = link.app(),
        .signedIn = [this] { return signedIn; },
        .shareActivityStatus = [this] { return sharing; },
        .interval = 30ms,
    });
  }
  void hostDetects(channels::Value reply) {
    link.host()->setHandler(
        activity::kChannel,
        [this, reply](const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> r) {
          // Every call on the channel is counted, detect or not, so a zero count proves the host
          // was never asked.
          ++detections;
          if (call.method == activity::kDetect)
            r->success(reply);
          else
            r->notImplemented();
        });
  }
  Json reportAt(int i) { return server.requests().at(i).json(); }

  FakeHttpServer server;
  channels::MessengerLink link;
  bool signedIn = true;
  bool sharing = true;
  int detections = 0;
  std::unique_ptr<PresenceService> service;
};

const Json kNoActivity = {{"activity_type", nullptr}, {"activity_name", nullptr}};

TEST_F(Presence, ReportsAtOnceAndThenEveryIntervalUntilStopped) {
  hostDetects(channels::ValueMap{{"type", "game"}, {"name", "星际远征"}});
  service->start();
  // The first report is sent at start and the next two after interval ticks.
  ASSERT_TRUE(server.waitForRequests(3));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(server.requests().at(i).verb, "PUT");
    EXPECT_EQ(reportAt(i), (Json{{"activity_type", "game"}, {"activity_name", "星际远征"}}));
    EXPECT_EQ(server.requests().at(i).header("authorization"), "Bearer 1|t");
  }
  EXPECT_TRUE(service->running());
  service->stop();  // sign-out
  EXPECT_FALSE(service->running());
}

TEST_F(Presence, NothingIsSentWhileSignedOut) {
  signedIn = false;
  // When signed out, the host is not asked and nothing is uploaded.
  qorvel::testing::awaitTask(service->reportOnce());
  EXPECT_EQ(detections, 0);
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(Presence, SharingOffReportsNoActivityWithoutAskingTheHost) {
  hostDetects(channels::ValueMap{{"type", "music"}, {"name", "Player"}});
  sharing = false;
  qorvel::testing::awaitTask(service->reportOnce());
  ASSERT_EQ(server.requests().size(), 1);
  EXPECT_EQ(reportAt(0), kNoActivity);
  EXPECT_EQ(detections, 0);
}

TEST_F(Presence, AFailedUploadIsDroppedAndTheNextTickTriesAgain) {
  hostDetects(nullptr);
  // The 500 reply makes the upload fail. reportOnce must not throw, and the next call still sends,
  // giving two requests.
  server.on("PUT", "/api/v1/me/presence", ScriptedReply::json(500, {{"message", "down"}}));
  EXPECT_NO_THROW(qorvel::testing::awaitTask(service->reportOnce()));
  server.on("PUT", "/api/v1/me/presence", ScriptedReply::empty(204));
  qorvel::testing::awaitTask(service->reportOnce());
  EXPECT_EQ(server.requests().size(), 2);
}

struct DetectCase {
  const char* name;
  std::optional<channels::Value> reply;  // nothing: no host handler
};
// Lets gtest print the parameter by its name.
void PrintTo(const DetectCase& c, std::ostream* os) {
  *os << c.name;
}

class PresenceNoActivity : public Presence, public ::testing::WithParamInterface<DetectCase> {};

TEST_P(PresenceNoActivity, CountsAsNoActivity) {
  if (GetParam().reply) hostDetects(*GetParam().reply);
  qorvel::testing::awaitTask(service->reportOnce());
  ASSERT_EQ(server.requests().size(), 1);
  EXPECT_EQ(reportAt(0), kNoActivity);
}

// Each row gives a reply without a text type and a non-empty text name, or no handler at all.
// Every one of them must report two nulls.
INSTANTIATE_TEST_SUITE_P(
    Cases, PresenceNoActivity,
    ::testing::Values(DetectCase{"nullReply", channels::Value(nullptr)},
                      DetectCase{"emptyName", channels::ValueMap{{"type", "game"}, {"name", ""}}},
                      DetectCase{"missingType", channels::ValueMap{{"name", "Player"}}},
                      DetectCase{"nameNotText", channels::ValueMap{{"type", "app"}, {"name", 5}}},
                      DetectCase{"listReply", channels::ValueList{"game", "X"}},
                      DetectCase{"noHost", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qorvel
