/*
 * Exercises ImageLoader against a local scripted HTTP server. The tests cover which addresses it
 * will fetch, which headers it leaves out, how it scales and crops to the requested size, how it
 * shares and caches downloads, how it bounds download size and redirects, and what pending loads
 * yield when the loader is destroyed. Each test registers scripted replies on the fixture's
 * server, drives loads through the load helper or storeResult, and then checks the returned image.
 * It also checks the server's request count, which shows whether a request went out at all.
 */
#include "core/images/image_loader.h"
#include "tests/app/support/image_fixtures.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_http_server.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include "tests/app/support/task_result.h"

namespace qorvel {
namespace {

// Each test gets a fresh server and a loader with its default cache budget; members are destroyed
// in reverse order, so the loader goes before the server.
class ImageLoaderTest : public ::testing::Test {
 protected:
  // Blocks until the loader's task finishes; a null image means the load gave no picture. The
  // default 32 by 32 size is also the key that cached() must be asked with afterwards.
  QImage load(const QUrl& url, QSize size = {32, 32}) {
    return testing::awaitTask(loader.load(url, size));
  }

  test::FakeHttpServer server;
  ImageLoader loader;
};

TEST_F(ImageLoaderTest, RefusesAddressesThatAreNotHttp) {
  for (const char* address :
       {"file:///etc/passwd", "ftp://127.0.0.1/a.png", "data:image/png;base64,AAAA",
        "javascript:alert(1)", "qrc:/assets/branding/qorvel-icon-rounded-256.png",
        "/relative/a.png", "http://", ""}) {
    EXPECT_FALSE(ImageLoader::isFetchable(QUrl(QString::fromLatin1(address)))) << address;
    EXPECT_TRUE(load(QUrl(QString::fromLatin1(address))).isNull()) << address;
  }
  EXPECT_EQ(server.requestCount(), 0);
  // An upper-case scheme is still accepted, so the check does not depend on the letter case of the
  // scheme.
  EXPECT_TRUE(ImageLoader::isFetchable(QUrl(QStringLiteral("HTTPS://cdn.example/a.png"))));
}

TEST_F(ImageLoaderTest, SendsNoAuthorizationNotEvenForCredentialsInTheAddress) {
  server.on("GET", "/a.png",
            test::ScriptedReply::raw(200, test::solidPng({8, 8}, Qt::blue), "image/png"));
  QUrl url = server.url(QStringLiteral("/a.png"));
  // User info in the address must not become an Authorization header, and no cookie may be sent
  // either.
  url.setUserInfo(QStringLiteral("user:secret"));
  EXPECT_FALSE(load(url).isNull());
  // Asserted first so that lastRequest() below is this load's request.
  ASSERT_EQ(server.requestCount(), 1);
  EXPECT_FALSE(server.lastRequest().hasHeader("authorization"));
  EXPECT_FALSE(server.lastRequest().hasHeader("cookie"));
}

TEST_F(ImageLoaderTest, DecodesAtTheSizeShownCroppingToCover) {
  // Scaling 200 by 100 to cover 40 by 40 uses factor 0.4, giving 80 by 40; centring drops 20
  // columns on each side, which are exactly the 50 green source columns (50 times 0.4 is 20), so
  // column 2 must be red.
  QImage wide(200, 100, QImage::Format_ARGB32);
  wide.fill(Qt::red);
  for (int x = 0; x < 50; ++x)
    for (int y = 0; y < 100; ++y) wide.setPixelColor(x, y, Qt::green);  // cropped away
  server.on("GET", "/wide.png",
            test::ScriptedReply::raw(200, test::encodeImage(wide), "image/png"));

  const QImage image = load(server.url(QStringLiteral("/wide.png")), {40, 40});
  ASSERT_EQ(image.size(), QSize(40, 40));
  EXPECT_EQ(image.pixelColor(2, 20), QColor(Qt::red));
}

TEST_F(ImageLoaderTest, CachesAndSharesOneDownloadPerPicture) {
  // The 50 ms delay keeps the first download in flight when the second load starts, so the second
  // has to join it instead of sending its own request.
  server.on("GET", "/a.png",
            test::ScriptedReply::raw(200, test::solidPng({8, 8}, Qt::blue), "image/png")
                .withDelay(std::chrono::milliseconds(50)));
  const QUrl url = server.url(QStringLiteral("/a.png"));
  std::optional<QImage> first, second;
  // storeResult starts each load without waiting and fills the optional when its task finishes.
  test::storeResult(loader.load(url, {16, 16}), &first);
  test::storeResult(loader.load(url, {16, 16}), &second);
  ASSERT_TRUE(QTest::qWaitFor([&] { return first && second; }, 5000));
  EXPECT_FALSE(first->isNull());
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(server.requestCount(), 1);

  // The finished picture is now cached under the same address and size, and a further load is
  // served from it, as the unchanged request count shows.
  EXPECT_FALSE(loader.cached(url, {16, 16}).isNull());
  EXPECT_FALSE(load(url, {16, 16}).isNull());
  EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(ImageLoaderTest, EvictsBeyondItsBudget) {
  // The budget is in bytes: 2 times 16 times 16 times 4 is 2048, two 16 by 16 pictures at 4 bytes
  // per pixel, so the third load forces the first out while the last stays.
  ImageLoader small(2 * 16 * 16 * 4);  // room for two 16 by 16 pictures
  for (const char* path : {"/1.png", "/2.png", "/3.png"}) {
    server.on("GET", path,
              test::ScriptedReply::raw(200, test::solidPng({8, 8}, Qt::blue), "image/png"));
    testing::awaitTask(small.load(server.url(QString::fromLatin1(path)), {16, 16}));
  }
  EXPECT_TRUE(small.cached(server.url(QStringLiteral("/1.png")), {16, 16}).isNull());
  EXPECT_FALSE(small.cached(server.url(QStringLiteral("/3.png")), {16, 16}).isNull());
}

TEST_F(ImageLoaderTest, FollowsRedirectsOnlyToHttp) {
  server.on("GET", "/b.png",
            test::ScriptedReply::raw(200, test::solidPng({8, 8}, Qt::blue), "image/png"));
  server.on("GET", "/to-http",
            test::ScriptedReply::raw(302, "").withHeader(
                "Location", server.url(QStringLiteral("/b.png")).toString().toUtf8()));
  server.on("GET", "/to-file",
            test::ScriptedReply::raw(302, "").withHeader("Location", "file:///etc/hostname"));
  server.on(
      "GET", "/to-credentials",
      test::ScriptedReply::raw(302, "").withHeader(
          "Location", ("http://u:p@127.0.0.1:" + QByteArray::number(server.port()) + "/b.png")));

  // Following the redirect costs two requests: the redirecting path and its target.
  EXPECT_FALSE(load(server.url(QStringLiteral("/to-http"))).isNull());
  EXPECT_EQ(server.requestCount(), 2);
  // Both refused redirects give no picture, and the count rises by just one each, from 2 to 4, so
  // neither target was requested.
  EXPECT_TRUE(load(server.url(QStringLiteral("/to-file"))).isNull());
  EXPECT_TRUE(load(server.url(QStringLiteral("/to-credentials"))).isNull());
  EXPECT_EQ(server.requestCount(), 4);
}

TEST_F(ImageLoaderTest, FailedOrUndecodableDownloadsGiveNoPicture) {
  // A 404, a 200 whose body is not a picture, and a connection dropped without any reply.
  server.on("GET", "/404", test::ScriptedReply::raw(404, "missing"));
  server.on("GET", "/text", test::ScriptedReply::raw(200, "not a picture"));
  server.on("GET", "/drop", test::ScriptedReply::dropped());
  for (const char* path : {"/404", "/text", "/drop"}) {
    EXPECT_TRUE(load(server.url(QString::fromLatin1(path))).isNull()) << path;
  }
  // A body that failed to decode leaves nothing in the cache under its address and size.
  EXPECT_TRUE(loader.cached(server.url(QStringLiteral("/text")), {32, 32}).isNull());
}

TEST_F(ImageLoaderTest, DownloadsPastTheBoundAreGivenUpEarly) {
  const QByteArray png = test::solidPng({8, 8}, Qt::red);
  // The bound is set to exactly the PNG's size, so a body of exactly the bound must still be
  // accepted.
  loader.setMaxDownloadBytes(png.size());
  server.on("GET", "/fits", test::ScriptedReply::raw(200, png, "image/png"));
  EXPECT_FALSE(load(server.url(QStringLiteral("/fits"))).isNull());

  // A long body trickled over a minute: only giving up at the head or at the
  // bound ends the load within the test's wait.
  const QByteArray big = png + QByteArray(256 * 1024, '\0');
  const auto slow =
      test::ScriptedReply::raw(200, big, "image/png").inPieces(64, std::chrono::seconds(1));
  // The same slow reply is served once with a declared length and once without; both must end with
  // no picture well before the full body arrives.
  server.on("GET", "/announced", slow);
  server.on("GET", "/unannounced", slow.withoutLength());
  for (const char* path : {"/announced", "/unannounced"})
    EXPECT_TRUE(load(server.url(QString::fromLatin1(path))).isNull()) << path;
}

TEST_F(ImageLoaderTest, LoadsStillRunningWhenTheLoaderGoesEndAtOnceWithNoPicture) {
  // A hanging reply keeps the connection open without completing, so the download never ends on
  // its own.
  test::ScriptedReply stalled = test::ScriptedReply::raw(200, "");
  stalled.hang = true;
  server.on("GET", "/hang.png", stalled);
  auto doomed = std::make_unique<ImageLoader>();
  const QUrl url = server.url(QStringLiteral("/hang.png"));
  std::optional<QImage> fetching, sharing;
  test::storeResult(doomed->load(url, {16, 16}), &fetching);
  test::storeResult(doomed->load(url, {16, 16}), &sharing);  // waits for the same download
  // Waits until the request has really reached the server, so the loader is destroyed while the
  // download is in flight.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, 5000));
  // Destroying the loader must complete both the fetching task and the one sharing it, each with a
  // null image, before control returns here.
  doomed.reset();
  // Without another turn of the event loop: at exit there is none.
  ASSERT_TRUE(fetching && sharing);
  EXPECT_TRUE(fetching->isNull());
  EXPECT_TRUE(sharing->isNull());
}

}  // namespace
}  // namespace qorvel
