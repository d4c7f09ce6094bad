/*
 * Tests FakeHttpServer through a real QNetworkAccessManager and a raw QTcpSocket. It records verb,
 * raw and decoded path and query, and headers, matched case-insensitively. It answers per route or
 * from a queue, parses JSON, multipart and chunked bodies, and can delay, drop or hold replies.
 * The fixture's finish() blocks until a reply is done.
 */
#include "tests/support/fake_http_server.h"

#include <QBuffer>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using qorvel::Json;
using qorvel::test::FakeHttpServer;
using qorvel::test::ScriptedReply;

namespace {

class FakeHttpServerTest : public ::testing::Test {
 protected:
  // Waits for the reply to finish; the reply is owned by the manager.
  QNetworkReply* finish(QNetworkReply* reply) {
    // A reply may already be finished, and waiting on its finished signal then would time out.
    if (!reply->isFinished()) {
      QSignalSpy spy(reply, &QNetworkReply::finished);
      EXPECT_TRUE(spy.wait(5000));
    }
    return reply;
  }
  QNetworkRequest request(const QString& path) {
    QNetworkRequest r(server.url(path));
    // Keeps the manager from trying HTTP/2, so requests go over HTTP/1.1, the protocol the
    // raw-socket test writes.
    r.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return r;
  }

  FakeHttpServer server;
  QNetworkAccessManager manager;
};

TEST_F(FakeHttpServerTest, RecordsVerbPathQueryHeadersAndAnswersPerRoute) {
  server.on("GET", "/api/v1/things", ScriptedReply::json({{"data", {1, 2}}}));
  QNetworkRequest r = request("/api/v1/things?limit=50&q=a%20b%26c");
  r.setRawHeader("X-Custom", "Value");
  QNetworkReply* reply = finish(manager.get(r));

  EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
  EXPECT_EQ(Json::parse(reply->readAll().toStdString()), (Json{{"data", {1, 2}}}));
  ASSERT_EQ(server.requestCount(), 1);
  const auto& got = server.lastRequest();
  EXPECT_EQ(got.verb, "GET");
  EXPECT_EQ(got.rawPath, "/api/v1/things");
  EXPECT_EQ(got.rawQuery, "limit=50&q=a%20b%26c");
  EXPECT_EQ(got.queryItem("limit"), "50");
  // queryItem percent-decodes: %20 and %26 become a space and '&' in the value.
  EXPECT_EQ(got.queryItem("q"), "a b&c");
  // Header lookups ignore case, so both spellings find the header sent as X-Custom.
  EXPECT_EQ(got.header("x-custom"), "Value");
  EXPECT_EQ(got.header("X-CUSTOM"), "Value");
  EXPECT_FALSE(got.hasHeader("authorization"));
}

TEST_F(FakeHttpServerTest, KeepsPercentEncodedPathRawAndDecoded) {
  // No route is set, so the request is answered 404 but still recorded.
  QNetworkReply* reply = finish(manager.get(request("/a/abcd%3Fx%3D1/b")));
  EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
  EXPECT_EQ(server.lastRequest().rawPath, "/a/abcd%3Fx%3D1/b");
  // The decoded path keeps the decoded '?' as part of the path; it is not split off into the
  // query.
  EXPECT_EQ(server.lastRequest().path, "/a/abcd?x=1/b");
  EXPECT_TRUE(server.lastRequest().rawQuery.isEmpty());
}

TEST_F(FakeHttpServerTest, ReadsJsonBodiesOfCustomVerbsAndReusesTheConnection) {
  // Queued replies answer the next requests in order, whatever their path.
  server.enqueue(ScriptedReply::json(201, {{"n", 1}}));
  server.enqueue(ScriptedReply::json(422, {{"n", 2}}));
  QNetworkRequest r = request("/x");
  r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  QNetworkReply* first = finish(manager.sendCustomRequest(r, "PATCH", R"({"name":"a"})"));
  QNetworkReply* second = finish(manager.sendCustomRequest(r, "DELETE", R"({"emoji":"👍"})"));

  EXPECT_EQ(first->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
  EXPECT_EQ(second->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 422);
  ASSERT_EQ(server.requestCount(), 2);
  EXPECT_EQ(server.requests()[0].verb, "PATCH");
  EXPECT_EQ(server.requests()[0].json(), (Json{{"name", "a"}}));
  EXPECT_EQ(server.requests()[1].verb, "DELETE");
  EXPECT_EQ(server.requests()[1].json(), (Json{{"emoji", "👍"}}));
  // Both requests went over one keep-alive connection.
  EXPECT_EQ(server.connectionCount(), 1);
}

TEST_F(FakeHttpServerTest, SplitsMultipartBodies) {
  auto multi = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
  QHttpPart text;
  text.setHeader(QNetworkRequest::ContentDispositionHeader, R"(form-data; name="body")");
  text.setBody("hello");
  QHttpPart file;
  file.setHeader(QNetworkRequest::ContentDispositionHeader,
                 R"(form-data; name="image"; filename="a.jpg")");
  file.setHeader(QNetworkRequest::ContentTypeHeader, "image/jpeg");
  // The file data holds CR LF, "--" and a NUL byte, so splitting must use the boundary and not
  // just text; the explicit length keeps bytes after the NUL.
  const QByteArray bytes("\xff\xd8\r\n--\x00\x01", 8);
  file.setBody(bytes);
  multi->append(text);
  multi->append(file);
  QNetworkReply* reply = manager.post(request("/up"), multi.get());
  // The multipart must outlive the request, so ownership passes to the reply.
  multi.release()->setParent(reply);  // the reply owns the body now
  finish(reply);

  const auto parts = server.lastRequest().multipartParts();
  ASSERT_EQ(parts.size(), 2);
  EXPECT_EQ(parts[0].name, "body");
  EXPECT_FALSE(parts[0].fileName.has_value());
  EXPECT_EQ(parts[0].data, "hello");
  EXPECT_EQ(parts[1].name, "image");
  EXPECT_EQ(parts[1].fileName, "a.jpg");
  EXPECT_EQ(parts[1].contentType, "image/jpeg");
  EXPECT_EQ(parts[1].data, bytes);
}

TEST_F(FakeHttpServerTest, DecodesChunkedBodiesAndPipelinedRequestsOnOneSocket) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, server.port());
  ASSERT_TRUE(socket.waitForConnected(3000));
  // Writes a chunked POST, whose second chunk size carries an extension to be ignored, followed at
  // once by a GET. Both must be parsed from one stream.
  socket.write(
      "POST /c HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
      "4\r\nWiki\r\n5;ext=1\r\npedia\r\n0\r\n\r\n"
      "GET /d HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(server.waitForRequests(2));
  EXPECT_EQ(server.requests()[0].body, "Wikipedia");
  EXPECT_EQ(server.requests()[1].rawPath, "/d");
}

// on() sets the first reply and thenOn() the next one; after the last, it repeats, so the third
// request also gets 204.
TEST_F(FakeHttpServerTest, ReplaysRouteRepliesInTurnThenRepeatsTheLast) {
  server.on("GET", "/r", ScriptedReply::empty(500));
  server.thenOn("GET", "/r", ScriptedReply::empty(204));
  int statuses[3];
  for (int& s : statuses)
    s = finish(manager.get(request("/r")))
            ->attribute(QNetworkRequest::HttpStatusCodeAttribute)
            .toInt();
  EXPECT_EQ(statuses[0], 500);
  EXPECT_EQ(statuses[1], 204);
  EXPECT_EQ(statuses[2], 204);
}

TEST_F(FakeHttpServerTest, DelaysAndDropsOnRequest) {
  server.on("GET", "/slow", ScriptedReply::json({{"ok", true}}).withDelay(100ms));
  server.on("GET", "/drop", ScriptedReply::dropped());
  QNetworkReply* slow = manager.get(request("/slow"));
  ASSERT_TRUE(server.waitForRequests(1));
  // The request has reached the server, but the 100 ms delay keeps the reply from finishing yet.
  EXPECT_FALSE(slow->isFinished());
  finish(slow);
  EXPECT_EQ(slow->error(), QNetworkReply::NoError);

  QNetworkReply* dropped = finish(manager.get(request("/drop")));
  EXPECT_NE(dropped->error(), QNetworkReply::NoError);
  // A dropped connection gives a network error and no HTTP status at all.
  EXPECT_FALSE(dropped->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
}

TEST_F(FakeHttpServerTest, HoldsRepliesUntilReleased) {
  server.on("POST", "/held", ScriptedReply::json(201, {{"ok", true}}).held());
  QNetworkReply* first = manager.post(request("/held"), QByteArray("{}"));
  ASSERT_TRUE(server.waitForRequests(1));
  // Lets the server finish handling the request so that it counts as held.
  QCoreApplication::processEvents();
  EXPECT_EQ(server.heldCount(), 1);
  EXPECT_FALSE(first->isFinished());

  // Releasing sends every held reply; the count falls to zero at once, before the client has read
  // the reply.
  server.releaseHeld();
  EXPECT_EQ(server.heldCount(), 0);
  finish(first);
  EXPECT_EQ(first->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
  EXPECT_EQ(Json::parse(first->readAll().toStdString()), (Json{{"ok", true}}));
}

}  // namespace
