/*
 * Tests how the avatar picks its initial and when it loads a picture. A parameterised table checks
 * that the initial is the first grapheme cluster of the name, upper-cased, with blanks skipped and
 * "?" for nothing. Other tests check that missing or blank addresses give no image request, and
 * that a real address loads through the shared loader or an injected one. They also check that a
 * failed load keeps the initial circle, and that the size hint and accessible name are as
 * expected.
 */
#include "core/images/image_loader.h"
#include "design_system/widgets/app_avatar.h"
#include "design_system/widgets/avatar_initial.h"
#include "tests/app/support/image_fixtures.h"
#include "tests/support/fake_http_server.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

struct InitialCase {
  const char* name;
  const char* expected;
};

class AvatarInitialTest : public ::testing::TestWithParam<InitialCase> {};

// Multi-code-point characters (combining marks, emoji sequences, flags, skin tones) must stay
// whole.
TEST_P(AvatarInitialTest, ShowsFirstGraphemeUpperCased) {
  const InitialCase& c = GetParam();
  EXPECT_EQ(avatarInitial(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Names, AvatarInitialTest,
    ::testing::Values(InitialCase{"alice", "A"}, InitialCase{"Bob", "B"}, InitialCase{"", "?"},
                      InitialCase{"   ", "?"}, InitialCase{"\t\n", "?"}, InitialCase{"张三", "张"},
                      InitialCase{"ñandú", "Ñ"},
                      // A combining mark belongs to its letter.
                      InitialCase{"e\xCC\x81tienne", "E\xCC\x81"}, InitialCase{"😀 smile", "😀"},
                      // A family emoji is one character made of several code points.
                      InitialCase{"👨‍👩‍👧 home", "👨‍👩‍👧"},
                      InitialCase{"🇨🇳china", "🇨🇳"}, InitialCase{"👍🏽ok", "👍🏽"},
                      // Leading blanks are skipped rather than shown as an empty circle.
                      InitialCase{"  zoe", "Z"}, InitialCase{"7up", "7"}));

TEST(AvatarImage, BlankOrMissingAddressShowsInitial) {
  // No address, an empty address and a blank one all count as no image.
  for (const std::optional<QString>& url :
       {std::optional<QString>(), std::optional<QString>(QString()),
        std::optional<QString>(QStringLiteral("   "))}) {
    AppAvatar avatar(QStringLiteral("mia"), url, 20);
    EXPECT_FALSE(avatar.wantsImage());
    EXPECT_EQ(avatar.initial(), QStringLiteral("M"));
  }
  // On loopback: the avatar starts loading at once, through the shared loader.
  test::FakeHttpServer server;
  server.on("GET", "/a.png",
            test::ScriptedReply::raw(200, test::solidPng({64, 64}, Qt::red), "image/png"));
  // The address is padded with spaces, which must be trimmed. No loader is set, so loading starts
  // on its own through the shared one.
  AppAvatar withUrl(QStringLiteral("mia"), QLatin1Char(' ') + server.url(QStringLiteral("/a.png")).toString() + QLatin1Char(' '), 20);
  EXPECT_TRUE(withUrl.wantsImage());
  EXPECT_TRUE(QTest::qWaitFor([&] { return withUrl.imageShown(); }, 5000));
}

TEST(AvatarImage, SizeLeavesRoomForTheStatusDotAndLabelsForScreenReaders) {
  AppAvatar avatar(QStringLiteral("李雷"), std::nullopt, 20);
  // Given 20, the hint is 40 px square. Setting a status colour adds one pixel each way.
  EXPECT_EQ(avatar.sizeHint(), QSize(40, 40));
  avatar.setStatusColor(QColor(Qt::green));
  EXPECT_EQ(avatar.sizeHint(), QSize(41, 41));
  // The accessible name is the person's name followed by a fixed suffix.
  EXPECT_EQ(avatar.accessibleName(), QStringLiteral("李雷的头像"));
}

TEST(AvatarImage, LoadsThePictureAndKeepsThePlainCircleWhenItFails) {
  test::FakeHttpServer server;
  server.on("GET", "/a.png",
            test::ScriptedReply::raw(200, test::solidPng({64, 64}, Qt::red), "image/png"));
  server.on("GET", "/missing.png", test::ScriptedReply::raw(404, "gone"));
  ImageLoader loader;
  // The loader emits `settled` for a failure as well as a success, so a count of 2 means both
  // loads are finished.
  QSignalSpy settled(&loader, &ImageLoader::settled);

  AppAvatar good(QStringLiteral("a"), server.url(QStringLiteral("/a.png")).toString(), 16);
  good.setImageLoader(&loader);
  EXPECT_TRUE(QTest::qWaitFor([&] { return good.imageShown(); }, 5000));

  AppAvatar bad(QStringLiteral("b"), server.url(QStringLiteral("/missing.png")).toString(), 16);
  bad.setImageLoader(&loader);
  ASSERT_TRUE(QTest::qWaitFor([&] { return settled.count() == 2; }, 5000));
  EXPECT_FALSE(bad.imageShown());
  // After a failed load the avatar still wants an image but shows the plain initial circle.
  EXPECT_TRUE(bad.wantsImage());
}

}  // namespace
}  // namespace qorvel
