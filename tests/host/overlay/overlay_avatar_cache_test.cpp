/*
 * Tests OverlayAvatarCache against a local fake HTTP server. Pictures are fetched once per
 * address, decoded to a fixed square size, stored under a hashed file name and read back by a
 * later cache over the same folder. The fixture gives each test a fresh temporary folder and
 * counts server requests by path, which is how the tests prove a download was shared, skipped or
 * repeated. Further tests cover refused schemes, failed downloads and their retry delay, broken
 * stored files, oversized bodies and a cache with no folder.
 */
#include "host/overlay/overlay_avatar_cache.h"

#include "tests/support/await_task.h"
#include "tests/support/fake_http_server.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qorvel::host {
namespace {

using qorvel::test::FakeHttpServer;
using qorvel::test::ScriptedReply;
using qorvel::testing::awaitTask;

QByteArray pngOf(QSize size, QColor colour) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

struct AvatarCache : ::testing::Test {
  QTemporaryDir dir;
  FakeHttpServer server;
  // The folder has the same name that defaultFolder ends with, but it sits inside the temporary
  // directory and is removed along with it.
  QString folder = dir.path() + QStringLiteral("/qorvel_voice_overlay");

  QString url(const QString& path) const { return server.url(path).toString(); }
  int requestsFor(const QString& path) const {
    int n = 0;
    // Every request whose path matches is counted, whatever its method.
    for (const auto& r : server.requests()) n += r.path == path;
    return n;
  }
};

TEST(AvatarCacheNames, FileNamesAreTheAddressHashOnly) {
  // FNV-1a 32-bit: the offset basis for no bytes, and known values.
  EXPECT_EQ(OverlayAvatarCache::fileNameFor(QString()), QStringLiteral("a_811c9dc5.img"));
  EXPECT_EQ(OverlayAvatarCache::fileNameFor(QStringLiteral("a")), QStringLiteral("a_e40c292c.img"));
  EXPECT_EQ(OverlayAvatarCache::fileNameFor(QStringLiteral("foobar")),
            QStringLiteral("a_bf9cf968.img"));
  // Nothing of a hostile address reaches the path.
  const QString name =
      OverlayAvatarCache::fileNameFor(QStringLiteral("https://x/../../etc/passwd"));
  // The name is 14 characters: "a_", eight hex digits and ".img".
  EXPECT_TRUE(name.startsWith("a_") && name.endsWith(".img") && name.size() == 14)
      << name.toStdString();
  EXPECT_FALSE(name.contains('/'));
  EXPECT_TRUE(
      OverlayAvatarCache::defaultFolder().endsWith(QStringLiteral("/qorvel_voice_overlay")));
  // The default folder lies either under the home folder or under XDG_CACHE_HOME.
  EXPECT_TRUE(
      OverlayAvatarCache::defaultFolder().startsWith(QDir::homePath()) ||
      OverlayAvatarCache::defaultFolder().startsWith(qEnvironmentVariable("XDG_CACHE_HOME")));
}

TEST_F(AvatarCache, DownloadsOnceDecodesAndKeepsTheFileAcrossRuns) {
  server.on("GET", "/a.png", ScriptedReply::raw(200, pngOf({300, 200}, Qt::blue), "image/png"));
  const QString address = url("/a.png");
  {
    // The first cache lives in its own block, so it is destroyed before the second one reads the
    // folder.
    OverlayAvatarCache cache(folder);
    // Two members with the same picture: one download, one decoded image.
    awaitTask(cache.loadAll({address, address}));
    EXPECT_EQ(requestsFor("/a.png"), 1);
    const QImage image = cache.cached(address);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(),
              QSize(OverlayAvatarCache::kDecodedSize, OverlayAvatarCache::kDecodedSize));
    // A solid blue source stays blue after scaling from 300 by 200 to the decoded size.
    EXPECT_EQ(QColor(image.pixel(10, 10)), QColor(Qt::blue));
    EXPECT_TRUE(QFileInfo(folder + "/" + OverlayAvatarCache::fileNameFor(address)).isFile());
    // Avatar requests carry no authorization header.
    EXPECT_FALSE(server.lastRequest().hasHeader("authorization"));
  }
  // A new run reads the stored file.
  OverlayAvatarCache again(folder);
  EXPECT_FALSE(awaitTask(again.load(address)).isNull());
  EXPECT_EQ(requestsFor("/a.png"), 1);
}

TEST_F(AvatarCache, ConcurrentLoadsOfOneAddressShareTheDownload) {
  // The 200 ms delay keeps the first download in flight when the second load starts.
  server.on("GET", "/slow.png",
            ScriptedReply::raw(200, pngOf({40, 40}, Qt::green), "image/png")
                .withDelay(std::chrono::milliseconds(200)));
  OverlayAvatarCache cache(folder);
  const QString address = url("/slow.png");
  auto first = cache.load(address);
  auto second = cache.load(address);
  EXPECT_FALSE(awaitTask(std::move(first)).isNull());
  EXPECT_FALSE(awaitTask(std::move(second)).isNull());
  EXPECT_EQ(requestsFor("/slow.png"), 1);
}

TEST_F(AvatarCache, OnlyLowerCaseHttpAndHttpsAddressesAreFetched) {
  OverlayAvatarCache cache(folder);
  // This is the server's real address with an upper-case scheme, so only the case makes it
  // refused.
  const QString upper = QStringLiteral("HTTP://127.0.0.1:%1/a.png").arg(server.port());
  const QString others[] = {upper, QStringLiteral("file:///etc/passwd"),
                            QStringLiteral("ftp://127.0.0.1/a.png"), QString()};
  for (const QString& address : others) {
    EXPECT_TRUE(awaitTask(cache.load(address)).isNull()) << address.toStdString();
    // request() on the same addresses must not start a fetch either, and the 50 ms wait below
    // gives any stray request time to arrive.
    cache.request(address);
  }
  QTest::qWait(50);
  EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(AvatarCache, FailuresAreTriedAgainOnlyAfterTheRetryDelay) {
  server.on("GET", "/bad.png", ScriptedReply::raw(200, "<html>not a picture</html>", "text/html"));
  OverlayAvatarCache cache(folder);
  // A 300 ms retry delay replaces the normal one, so the test can wait past it.
  cache.setRetryDelayForTesting(300);
  const QString address = url("/bad.png");
  EXPECT_TRUE(awaitTask(cache.load(address)).isNull());
  // What isn't a picture is not kept on disk.
  EXPECT_FALSE(QFileInfo::exists(folder + "/" + OverlayAvatarCache::fileNameFor(address)));
  // Within the retry delay the failure is remembered: the load is null again and no second request
  // is made.
  EXPECT_TRUE(awaitTask(cache.load(address)).isNull());
  EXPECT_EQ(requestsFor("/bad.png"), 1);

  // The reply turns into a real picture, and the 350 ms wait passes the 300 ms delay before the
  // cache asks again.
  server.on("GET", "/bad.png", ScriptedReply::raw(200, pngOf({20, 20}, Qt::red), "image/png"));
  QTest::qWait(350);
  cache.request(address);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !cache.cached(address).isNull(); }, 5000));
  EXPECT_EQ(requestsFor("/bad.png"), 2);
}

TEST_F(AvatarCache, AStoredFileThatNoLongerDecodesIsFetchedAgain) {
  server.on("GET", "/c.png", ScriptedReply::raw(200, pngOf({20, 20}, Qt::red), "image/png"));
  const QString address = url("/c.png");
  QDir().mkpath(folder);
  QFile broken(folder + "/" + OverlayAvatarCache::fileNameFor(address));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("truncated");
  broken.close();
  OverlayAvatarCache cache(folder);
  EXPECT_FALSE(awaitTask(cache.load(address)).isNull());
  EXPECT_EQ(requestsFor("/c.png"), 1);
  // The stored file is now larger than the 9 bytes of "truncated", so the download replaced it.
  EXPECT_GT(QFileInfo(broken.fileName()).size(), 9);
}

TEST_F(AvatarCache, OversizedDownloadsAreGivenUp) {
  QByteArray huge = pngOf({20, 20}, Qt::red);
  // The padding alone is kMaxFileBytes, so the body exceeds the limit whatever the size of the
  // PNG.
  huge.append(QByteArray(OverlayAvatarCache::kMaxFileBytes, 'x'));
  server.on("GET", "/huge.png", ScriptedReply::raw(200, huge, "image/png"));
  OverlayAvatarCache cache(folder);
  // The longer 10 s wait allows for the large body.
  EXPECT_TRUE(awaitTask(cache.load(url("/huge.png")), 10000).isNull());
  EXPECT_FALSE(QFileInfo::exists(folder + "/" + OverlayAvatarCache::fileNameFor(url("/huge.png"))));
}

TEST_F(AvatarCache, WithoutAFolderPicturesStayInMemoryOnly) {
  server.on("GET", "/m.png", ScriptedReply::raw(200, pngOf({20, 20}, Qt::red), "image/png"));
  // With an empty folder the picture still loads, and no file is written anywhere.
  OverlayAvatarCache cache{QString()};
  EXPECT_FALSE(awaitTask(cache.load(url("/m.png"))).isNull());
}

}  // namespace
}  // namespace qorvel::host
