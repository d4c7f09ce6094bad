// The REST client's transport rules, over real HTTP on loopback.
#include "tests/app/core/api/api_test_fixture.h"

#include <QTcpServer>
#include <QTest>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace qorvel::test {
namespace {

using Kind = TransportFailure::Kind;

class ApiHttpTest : public ApiTest {};

// The token is changed between calls, which shows the client reads it afresh for each request; an
// empty string and nullopt both leave out the Authorization header, while Accept is sent every
// time.
TEST_F(ApiHttpTest, SendsAcceptAndBearerTokenReadAnewForEachRequest) {
  server.on("GET", "/api/v1/me", ScriptedReply::json({{"data", {{"id", 1}}}}));
  run(api.me());
  token = QString();
  run(api.me());
  token = std::nullopt;
  run(api.me());
  token = QStringLiteral("next");
  run(api.me());

  ASSERT_EQ(server.requestCount(), 4);
  for (const auto& request : server.requests())
    EXPECT_EQ(request.header("accept"), "application/json");
  EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer secret-token");
  EXPECT_FALSE(server.requests()[1].hasHeader("authorization"));  // empty token
  EXPECT_FALSE(server.requests()[2].hasHeader("authorization"));  // no token
  EXPECT_EQ(server.requests()[3].header("authorization"), "Bearer next");
}

// A 422 reply fails as badStatus, keeps its status, and takes its text from the body through the
// same error-text rules (nickname unique maps to the name-taken text).
TEST_F(ApiHttpTest, FailedStatusCarriesTheServerTextKindAndStatus) {
  server.on("GET", "/api/v1/me",
            ScriptedReply::json(422, {{"errors", {{"nickname", {"validation.unique"}}}}}));
  const auto failure = asTransportFailure(failureOf(api.me()));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), Kind::badStatus);
  EXPECT_EQ(failure->status(), 422);
  EXPECT_EQ(failure->inner().message(), QStringLiteral("该用户名已被占用"));
}

// A non-JSON 500 keeps its status but gets the generic text; a dropped connection is kind
// connection and has no status at all.
TEST_F(ApiHttpTest, FailuresWithoutUsableBodyOrReplyReadRequestFailed) {
  server.on("GET", "/api/v1/me", ScriptedReply::raw(500, "<html>oops</html>", "text/html"));
  server.on("GET", "/api/v1/app/version", ScriptedReply::dropped());
  const auto html = asTransportFailure(failureOf(api.me()));
  const auto dropped = asTransportFailure(failureOf(api.appVersion()));
  ASSERT_TRUE(html && dropped);
  EXPECT_EQ(html->inner().message(), QStringLiteral("请求失败"));
  EXPECT_EQ(html->status(), 500);
  EXPECT_EQ(dropped->inner().message(), QStringLiteral("请求失败"));
  EXPECT_EQ(dropped->kind(), Kind::connection);
  EXPECT_FALSE(dropped->status().has_value());
}

TEST_F(ApiHttpTest, ARequestThatIsNotIdempotentIsSentOnceWhenTheConnectionDrops) {
  // Qt's HTTP layer would send these again by itself; the user's registration
  // must not answer "taken" for the account the first attempt made.
  server.on("POST", "/api/v1/auth/register", ScriptedReply::dropped());
  // PATCH, DELETE and the avatar upload are checked the same way: the request count rises by
  // exactly one per call, so none is sent a second time.
  server.on("PATCH", "/api/v1/me", ScriptedReply::dropped());
  server.on("DELETE", "/api/v1/messages/m1", ScriptedReply::dropped());
  server.on("POST", "/api/v1/me/avatar", ScriptedReply::dropped());
  const auto registration = asTransportFailure(
      failureOf(api.authenticate(QStringLiteral("ann"), QStringLiteral("pw123456"), true)));
  ASSERT_TRUE(registration);
  EXPECT_EQ(registration->inner().message(), QStringLiteral("请求失败"));
  EXPECT_EQ(server.requestCount(), 1);
  EXPECT_TRUE(asTransportFailure(failureOf(api.updateProfile(QStringLiteral("Ann")))));
  EXPECT_EQ(server.requestCount(), 2);
  EXPECT_TRUE(asTransportFailure(failureOf(api.deleteMessage(QStringLiteral("m1")))));
  EXPECT_EQ(server.requestCount(), 3);
  EXPECT_TRUE(asTransportFailure(
      failureOf(api.uploadAvatar(PreparedImage{QByteArray(64, 'x'), QStringLiteral("a.jpg")}))));
  EXPECT_EQ(server.requestCount(), 4);
}

// Each body arrives with status 200 and must still surface as a transport failure with the generic
// text.
TEST_F(ApiHttpTest, HostileSuccessRepliesFailAsUnreadableInsteadOfCrashingOrPassing) {
  const QByteArray deep = QByteArray(65000, '[') + QByteArray(65000, ']');
  const QByteArray justDeepEnough =
      QByteArray(254, '[') + QByteArray(254, ']');  // 256 with the two objects
  const struct {
    const char* name;
    QByteArray body;
    QByteArray type;
  } cases[] = {
      {"nested 65,000 deep", "{\"data\":" + deep + "}", "application/json"},
      {"not JSON", "<html>ok</html>", "text/html"},
      {"cut off", "{\"data\": {\"id\": 1", "application/json"},
      {"larger than any reply", "{\"data\":\"" + QByteArray(9 * 1024 * 1024, 'x') + "\"}",
       "application/json"},
  };
  // The same route is scripted again on each pass, so every case gets its own reply.
  for (const auto& c : cases) {
    server.on("GET", "/api/v1/me", ScriptedReply::raw(200, c.body, c.type));
    const auto failure = asTransportFailure(failureOf(api.me()));
    ASSERT_TRUE(failure) << c.name;
    EXPECT_EQ(failure->inner().message(), QStringLiteral("请求失败")) << c.name;
  }
  // Brackets inside strings are text, and real nesting up to the limit reads.
  server.on("GET", "/api/v1/me",
            ScriptedReply::raw(
                200, "{\"data\":{\"id\":7,\"nickname\":\"[[[[{{{\",\"x\":" + justDeepEnough + "}}",
                "application/json"));
  EXPECT_EQ(run(api.me()).nickname, QStringLiteral("[[[[{{{"));
}

// The listener is closed when the block ends, so its port is very likely unused when the client
// connects, and the refusal must map to kind connection.
TEST_F(ApiHttpTest, RefusedConnectionIsAConnectionFailure) {
  quint16 closedPort = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closedPort = probe.serverPort();
  }
  // Client built with no token, a ban callback that ignores its text, and a base URL pointing at
  // the closed port.
  ApiClient offline([] { return std::nullopt; }, [](const QString&) {},
                    QStringLiteral("http://127.0.0.1:%1/api/v1").arg(closedPort));
  const auto failure = asTransportFailure(failureOf(offline.me()));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), Kind::connection);
  EXPECT_EQ(failure->inner().message(), QStringLiteral("请求失败"));
}

// callerSawFailure turns true only after failureOf returns, so callbackRanFirst is true only if
// onBan ran while the request was still being handled.
TEST_F(ApiHttpTest, BanCallbackRunsBeforeTheCallerSeesTheFailure) {
  server.on("GET", "/api/v1/me", ScriptedReply::json(403, {{"message", "账号已被封禁：违规"}}));
  bool callerSawFailure = false;
  bool callbackRanFirst = false;
  onBan = [&](const QString&) { callbackRanFirst = !callerSawFailure; };
  const auto failure = failureOf(api.me());
  callerSawFailure = true;
  ASSERT_TRUE(failure);
  EXPECT_TRUE(callbackRanFirst);
  EXPECT_EQ(bans, QStringList{QStringLiteral("账号已被封禁：违规")});
  EXPECT_EQ(messageOf(failure), QStringLiteral("账号已被封禁：违规"));
}

// A 403 without ban text and a 401 with ban text both leave bans empty, so the callback needs the
// 403 status and a ban message together.
TEST_F(ApiHttpTest, BanCallbackOnlyFor403NamingABan) {
  server.on("GET", "/api/v1/me", ScriptedReply::json(403, {{"message", "没有权限"}}));
  server.on("GET", "/api/v1/app/version", ScriptedReply::json(401, {{"message", "账号已被封禁"}}));
  failureOf(api.me());
  failureOf(api.appVersion());
  EXPECT_TRUE(bans.isEmpty());
}

// The exception from the callback must not replace the failure: the caller still gets a transport
// failure carrying status 403.
TEST_F(ApiHttpTest, AThrowingBanCallbackStillFailsTheRequestAsUsual) {
  server.on("GET", "/api/v1/me", ScriptedReply::json(403, {{"message", "封禁"}}));
  onBan = [](const QString&) { throw std::runtime_error("callback broke"); };
  const auto failure = asTransportFailure(failureOf(api.me()));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->status(), 403);
}

// The server echoes the bearer token in its message; the failure text must show "***" in its
// place.
TEST_F(ApiHttpTest, TokenEchoedByTheServerNeverReachesTheFailureText) {
  server.on("GET", "/api/v1/me",
            ScriptedReply::json(400, {{"message", "bad header Bearer secret-token"}}));
  const QString text = messageOf(failureOf(api.me()));
  EXPECT_FALSE(text.contains(QStringLiteral("secret-token"))) << text.toStdString();
  EXPECT_EQ(text, QStringLiteral("bad header Bearer ***"));
}

// A 302 to a different server's origin is not followed: the call fails with the generic text and
// the other server receives no request, so the Authorization header never leaves the first origin.
TEST_F(ApiHttpTest, RedirectToAnotherOriginIsNotFollowedSoTheTokenStaysHome) {
  FakeHttpServer other;
  other.on("GET", "/steal", ScriptedReply::json({{"data", {{"id", "x"}}}}));
  server.on("GET", "/api/v1/me",
            ScriptedReply::empty(302).withHeader("Location", other.url("/steal").toEncoded()));
  const auto failure = asTransportFailure(failureOf(api.me()));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->inner().message(), QStringLiteral("请求失败"));
  EXPECT_EQ(other.requestCount(), 0);
}

// A 307 to another path on the same origin is followed, and the second request still carries the
// token.
TEST_F(ApiHttpTest, RedirectWithinTheOriginIsFollowedWithTheToken) {
  server.on(
      "GET", "/api/v1/me",
      ScriptedReply::empty(307).withHeader("Location", server.url("/api/v1/me2").toEncoded()));
  server.on("GET", "/api/v1/me2", ScriptedReply::json({{"data", {{"id", "u1"}}}}));
  EXPECT_EQ(run(api.me()).id, QStringLiteral("u1"));
  EXPECT_EQ(server.lastRequest().header("authorization"), "Bearer secret-token");
}

// A 50 ms connect timeout against a reply delayed 400 ms: the timeout covers only connecting, not
// waiting for the answer.
TEST_F(ApiHttpTest, ASlowReplyIsNotCutOffByTheConnectTimeout) {
  api.setConnectTimeout(50ms);
  server.on("GET", "/api/v1/me", ScriptedReply::json({{"data", {{"id", "u1"}}}}).withDelay(400ms));
  EXPECT_EQ(run(api.me()).id, QStringLiteral("u1"));
}

// A listener whose accept queue is full: the kernel drops further connection
// attempts, so connecting hangs like an unreachable host.
class FullListener {
 public:
  // Binding to port 0 lets the kernel pick a free loopback port, which getsockname reads back; a
  // backlog of 0 plus the one filler connection fills the accept queue.
  FullListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 0);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    filler_.connectToHost(QHostAddress::LocalHost, port_);
    filler_.waitForConnected(2000);
  }
  // The filler is aborted and the listening socket closed, so nothing outlives the test.
  ~FullListener() {
    filler_.abort();
    ::close(fd_);
  }
  quint16 port() const { return port_; }

 private:
  int fd_ = -1;
  quint16 port_ = 0;
  QTcpSocket filler_;
};

// Against the full listener, a 300 ms connect timeout must end the call as kind timeout, with no
// status and the generic text.
TEST_F(ApiHttpTest, ConnectingLongerThanTheTimeoutFailsAsATimeout) {
  FullListener listener;
  ApiClient client([] { return std::nullopt; }, [](const QString&) {},
                   QStringLiteral("http://127.0.0.1:%1/api/v1").arg(listener.port()));
  client.setConnectTimeout(300ms);
  const auto failure = asTransportFailure(failureOf(client.me()));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), Kind::timeout);
  EXPECT_FALSE(failure->status().has_value());
  EXPECT_EQ(failure->inner().message(), QStringLiteral("请求失败"));
}

// Starts a task and keeps its outcome for later checks.
struct Pending {
  bool done = false;
  std::exception_ptr failure;
};
// The wrapper coroutine stores any exception instead of rethrowing it and sets done either way.
// Tests poll done and then read failure, and the shared_ptr keeps the outcome alive for both.
template <typename T>
std::shared_ptr<Pending> start(QCoro::Task<T> task) {
  auto pending = std::make_shared<Pending>();
  [](QCoro::Task<T> t, std::shared_ptr<Pending> out) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (...) {
      out->failure = std::current_exception();
    }
    out->done = true;
  }(std::move(task), pending);
  return pending;
}

TEST_F(ApiHttpTest, StalledRequestsFailAfterTheIdleTimeoutAndFreeTheirConnections) {
  // Six requests take every connection Qt keeps for one host; the seventh waits
  // in Qt's queue until the idle time-out frees one, and that wait is no idling.
  api.setIdleTimeout(400ms);
  // hang makes the fake server accept the request and never answer it.
  ScriptedReply stalled;
  stalled.hang = true;
  server.on("GET", "/api/v1/channels/stalled/preview", stalled);
  server.on("GET", "/api/v1/me", ScriptedReply::json({{"data", {{"id", "u1"}}}}));
  std::vector<std::shared_ptr<Pending>> pending;
  for (int i = 0; i < 6; ++i) pending.push_back(start(api.channelPreview(QStringLiteral("stalled"))));
  ASSERT_TRUE(server.waitForRequests(6));
  // This call can only succeed after the idle timeout frees a connection held by one of the six.
  EXPECT_EQ(run(api.me()).id, QStringLiteral("u1"));
  // Gives all six stalled requests up to 5 s to end, well past the 400 ms idle timeout.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return std::all_of(pending.begin(), pending.end(), [](auto& p) { return p->done; }); },
      5000));
  // Every stalled request must end as kind timeout, with no status and the generic text.
  for (const auto& p : pending) {
    const auto failure = asTransportFailure(p->failure);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), Kind::timeout);
    EXPECT_FALSE(failure->status().has_value());
    EXPECT_EQ(failure->inner().message(), QStringLiteral("请求失败"));
  }
}

TEST_F(ApiHttpTest, HeadersWithoutABodyFailAfterTheIdleTimeout) {
  api.setIdleTimeout(300ms);
  // Announces a body and sends only its first piece, then nothing for long.
  server.on("GET", "/api/v1/me",
            ScriptedReply::json({{"data", {{"id", "u1"}}}}).inPieces(2, 60s));
  // Receiving headers alone does not count as progress forever: after 300 ms without new data the
  // call fails as a timeout.
  const auto failure = asTransportFailure(failureOf(api.me()));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), Kind::timeout);
  EXPECT_EQ(failure->inner().message(), QStringLiteral("请求失败"));
}

TEST_F(ApiHttpTest, ASlowlyMovingDownloadIsNotCutOffByTheIdleTimeout) {
  // Eight pieces 100 ms apart: far longer than the idle time-out in all, but
  // never idle for long.
  api.setIdleTimeout(400ms);
  // A 4000 character nickname makes the body large enough to be split into eight real pieces.
  const Json name = std::string(4000, 'a');
  // Runs once with a Content-Length header and once without (withoutLength), so the idle timer
  // must restart on each arriving piece in both modes.
  for (const bool announced : {true, false}) {
    ScriptedReply slow = ScriptedReply::json({{"data", {{"id", "u1"}, {"nickname", name}}}})
                             .inPieces(8, 100ms);
    server.on("GET", "/api/v1/me", announced ? slow : slow.withoutLength());
    const AppUser user = run(api.me());
    EXPECT_EQ(user.id, QStringLiteral("u1")) << announced;
    EXPECT_EQ(user.nickname.size(), 4000) << announced;
  }
}

TEST_F(ApiHttpTest, UploadsWaitingForTheServerLeaveTheConnectionsForOtherCalls) {
  // held makes the server keep each upload's reply back until releaseHeld is called.
  server.on("POST", "/api/v1/me/avatar",
            ScriptedReply::json({{"data", {{"id", "u1"}}}}).held());
  server.on("GET", "/api/v1/me", ScriptedReply::json({{"data", {{"id", "u2"}}}}));
  std::vector<std::shared_ptr<Pending>> uploads;
  for (int i = 0; i < 6; ++i)
    uploads.push_back(start(api.uploadAvatar(PreparedImage{QByteArray(1000, 'x'), "a.jpg"})));
  // heldCount reaching 6 means all six uploads reached the server and are waiting; the GET below
  // must still get through before they are released.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() == 6; }, 5000));
  EXPECT_EQ(run(api.me()).id, QStringLiteral("u2"));
  server.releaseHeld();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return std::all_of(uploads.begin(), uploads.end(), [](auto& p) { return p->done; }); },
      5000));
  // After release, every upload must finish without a failure; a failure's text is printed if one
  // appears.
  for (const auto& p : uploads) EXPECT_FALSE(p->failure) << messageOf(p->failure).toStdString();
}

// Destroying the client while its request hangs must end that request as kind cancelled with the
// generic text, rather than leaving it pending.
TEST_F(ApiHttpTest, RequestsStillRunningWhenTheClientGoesEndAsCancelled) {
  ScriptedReply stalled;
  stalled.hang = true;
  server.on("GET", "/api/v1/me", stalled);
  auto client = std::make_unique<ApiClient>([] { return std::nullopt; }, [](const QString&) {},
                                            server.origin() + QStringLiteral("/api/v1"));
  const auto pending = start(client->me());
  ASSERT_TRUE(server.waitForRequests(1));
  client.reset();
  ASSERT_TRUE(QTest::qWaitFor([&] { return pending->done; }, 5000));
  const auto failure = asTransportFailure(pending->failure);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), Kind::cancelled);
  EXPECT_EQ(failure->inner().message(), QStringLiteral("请求失败"));
}

// Each id must become exactly one path segment: "/", "?", "#", "=" and space are percent-encoded,
// "-_.~" stay as they are, and non-ASCII goes as UTF-8 bytes. So "../me" is sent as "..%2Fme" and
// cannot leave the channels path.
TEST_F(ApiHttpTest, EachIdIsOnePercentEncodedPathSegment) {
  const std::pair<QString, QByteArray> cases[] = {
      {QStringLiteral("42"), "/api/v1/channels/42/preview"},
      {QStringLiteral("a1-b_2.c~"), "/api/v1/channels/a1-b_2.c~/preview"},
      {QStringLiteral("abcd?x=1"), "/api/v1/channels/abcd%3Fx%3D1/preview"},
      {QStringLiteral("../me"), "/api/v1/channels/..%2Fme/preview"},
      {QStringLiteral("a/b#c"), "/api/v1/channels/a%2Fb%23c/preview"},
      {QStringLiteral("频道 1"), "/api/v1/channels/%E9%A2%91%E9%81%93%201/preview"},
  };
  for (const auto& [id, path] : cases) {
    server.clearRequests();
    // No reply is scripted for these paths, so the call fails; only the path of the recorded
    // request is checked.
    failureOf(api.channelPreview(id));
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.lastRequest().rawPath, path) << id.toStdString();
    EXPECT_TRUE(server.lastRequest().rawQuery.isEmpty());
    // The decoded path must give the original id back unchanged.
    EXPECT_EQ(server.lastRequest().path, QStringLiteral("/api/v1/channels/") + id + "/preview");
  }
}

// Empty, "." and ".." would be empty or dot segments in the path, so they fail before any request
// is sent.
TEST_F(ApiHttpTest, EmptyAndDotIdsFailWithoutARequest) {
  for (const QString& id : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
    const auto failure = asTransportFailure(failureOf(api.deleteMessage(id)));
    ASSERT_TRUE(failure) << id.toStdString();
    EXPECT_EQ(failure->inner().message(), QStringLiteral("请求失败"));
  }
  EXPECT_EQ(server.requestCount(), 0);
}

// The search text is trimmed and then encoded, "+" as %2B, "&" as %26, "=" as %3D, "#" as %23 and
// space as %20, so the server reads one q value, "c++ & d=e #1".
TEST_F(ApiHttpTest, QueryValuesAreEncodedSoTheyStayOneValue) {
  server.on("GET", "/api/v1/channels/7/messages/search",
            ScriptedReply::json({{"data", Json::array()}}));
  run(api.searchMessages(QStringLiteral("7"), QStringLiteral("  c++ & d=e #1  ")));
  EXPECT_EQ(server.lastRequest().rawQuery, "q=c%2B%2B%20%26%20d%3De%20%231");
  EXPECT_EQ(server.lastRequest().queryItem("q"), QStringLiteral("c++ & d=e #1"));
}

TEST_F(ApiHttpTest, RequestsRunConcurrentlyAndFinishInAnyOrder) {
  server.on("GET", "/api/v1/channels/1/preview",
            ScriptedReply::json({{"data", {{"community_name", "slow"}}}}).withDelay(300ms));
  server.on("GET", "/api/v1/channels/2/preview",
            ScriptedReply::json({{"data", {{"community_name", "fast"}}}}));
  QStringList finished;
  auto track = [&](QString id) -> QCoro::Task<void> {
    const ChannelPreview preview = co_await api.channelPreview(id);
    finished << preview.communityName;
  };
  // Both tasks are created before run waits on the slow one; "fast" landing first in finished
  // shows the two requests were in flight together.
  auto slow = track(QStringLiteral("1"));
  auto fast = track(QStringLiteral("2"));
  run(std::move(slow));
  run(std::move(fast));
  EXPECT_EQ(finished, (QStringList{QStringLiteral("fast"), QStringLiteral("slow")}));
}

}  // namespace
}  // namespace qorvel::test
