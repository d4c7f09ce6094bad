/*
 * Paints the voice overlay into a transparent premultiplied image with paintVoiceOverlay and
 * checks single pixels at fixed spots: avatars, the speaking ring, initial circles, pill bounds,
 * the colour of muted names and how rows stack. `draw` sizes the image with overlaySize, so the
 * canvas matches the window for the same scale and member count. `red` returns a picture only for
 * kPicture, which lets one test show the picture and another the initial in its place. A fixture
 * also grabs a real VoiceOverlayWindow and saves it, alone and over a bright and a dark scene, as
 * PNGs for a person to look at.
 */
#include "host/overlay/voice_overlay_painter.h"
#include "host/overlay/voice_overlay_layout.h"
#include "host/overlay/voice_overlay_window.h"

#include <QDir>
#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

namespace qorvel::host::overlay {
namespace {

const QString kPicture = QStringLiteral("https://cdn.example/a.png");

QImage solidPicture(QColor colour) {
  QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return image;
}

QImage draw(const QList<OverlayMember>& members, double scale = 1.15, double opacity = 0.4,
            const AvatarLookup& avatar = {}) {
  QImage image(overlaySize(scale, int(members.size())), QImage::Format_ARGB32_Premultiplied);
  // Starting fully transparent means any nonzero alpha the tests read was put there by the
  // painter.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  paintVoiceOverlay(painter, image.size(), members, scale, opacity, avatar);
  // The returned copy is made before the painter's destructor would run, so painting is ended here
  // first.
  painter.end();
  return image;
}

AvatarLookup red() {
  // Any other URL gives a null image, which the painter meets as a member with no picture.
  return [](const QString& url) { return url == kPicture ? solidPicture(Qt::red) : QImage(); };
}

OverlayMember member(QString name, bool speaking = false, bool muted = false, QString url = {}) {
  return {std::move(name), std::move(url), speaking, muted};
}

// The largest unpremultiplied red among the pixels of `area` that are not fully transparent.
int brightestRed(const QImage& image, QRect area) {
  int best = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      // The image is premultiplied, so a faint light pixel stores a small red value;
      // unpremultiplying compares the colour itself and not its coverage.
      const QColor c = QColor::fromRgba(qUnpremultiply(image.pixel(x, y)));
      if (c.alpha() > 0) best = std::max(best, c.red());
    }
  }
  return best;
}

TEST(OverlayDrawing, APictureIsDimmedWhileSilentAndOpaqueInsideTheRingWhileSpeaking) {
  const QImage silent = draw({member("a", false, false, kPicture)}, 1.15, 0.4, red());
  // (17, 30) lies inside the avatar on the first row's centre line, y = 30.
  const QRgb centre = silent.pixel(17, 30);
  EXPECT_NEAR(qAlpha(centre), 110, 2);
  // The red stays full once alpha is divided out: opacity dims the picture without tinting it.
  EXPECT_GT(qRed(qUnpremultiply(centre)), 250);
  // Round: the square's corner stays clear.
  EXPECT_EQ(qAlpha(silent.pixel(1, 13)), 0);

  const QImage speaking = draw({member("a", true, false, kPicture)}, 1.15, 0.4, red());
  EXPECT_EQ(qAlpha(speaking.pixel(17, 30)), 255);
  // The ring passes 2 pixels outside the picture, above its centre: green.
  const QColor ring = QColor::fromRgba(qUnpremultiply(speaking.pixel(17, 11)));
  EXPECT_GT(ring.alpha(), 120);
  EXPECT_GT(ring.green(), 200);
  EXPECT_LT(ring.blue(), 120);
}

TEST(OverlayDrawing, WithoutAPictureTheInitialCircleFollowsTheOpacity) {
  // A URL is given but the lookup is empty, so the initial is drawn in place of the picture.
  const QImage missing = draw({member("a", false, false, kPicture)}, 1.15, 0.4, {});
  // Inside the circle, left of the letter.
  EXPECT_NEAR(qAlpha(missing.pixel(5, 30)), 110, 2);
  const QImage opaque = draw({member("a")}, 1.15, 1.0);
  // At opacity 1.0 the silent circle reaches about 180, not 255; at 0.4 it is about 110.
  EXPECT_NEAR(qAlpha(opaque.pixel(5, 30)), 180, 2);
  const QImage speaking = draw({member("a", true)}, 1.15, 0.4);
  const QColor fill = QColor::fromRgba(qUnpremultiply(speaking.pixel(5, 30)));
  // Speaking raises the fill to about 0xEB even though opacity is still 0.4.
  EXPECT_NEAR(fill.alpha(), 0xEB, 2);
  EXPECT_GT(fill.green(), 230);
}

TEST(OverlayDrawing, PillsKeepTheirBounds) {
  // This is the overlay width at 1.15, the scale `draw` uses by default.
  const int w = overlayMetrics(1.15).width;
  // A one-letter name: a pill of 36 from x = 39, at the row's centre line.
  const QImage small = draw({member("a")});
  EXPECT_GT(qAlpha(small.pixel(39 + 18, 30)), 60);
  EXPECT_GT(qAlpha(small.pixel(39 + 34, 30)), 0);
  // 39 + 36 = 75 is the pill's first outside column, so 76 is clear and 73 still has some
  // coverage.
  EXPECT_EQ(qAlpha(small.pixel(39 + 37, 30)), 0);

  // A long name is cut inside a pill no wider than W - K - 10.
  const QImage long_ = draw({member(QString(60, QChar(u'长')))});
  EXPECT_GT(qAlpha(long_.pixel(w - 8, 30)), 0);
  for (int x = w - 6; x < w; ++x) EXPECT_EQ(qAlpha(long_.pixel(x, 30)), 0) << x;
}

TEST(OverlayDrawing, AMutedNameIsGreyWhetherOrNotItSpeaks) {
  // The box starts 13 pixels into the pill and spans y 20 to 39, around the centre line at 30.
  const QRect text(39 + 13, 20, 100, 20);
  // Light text over the dark pill, or grey (150, 154, 158 at alpha 112) over it.
  EXPECT_GT(brightestRed(draw({member("Bob")}), text), 180);
  EXPECT_GT(brightestRed(draw({member("Bob", true)}), text), 180);
  EXPECT_LT(brightestRed(draw({member("Bob", false, true)}), text), 140);
  EXPECT_LT(brightestRed(draw({member("Bob", true, true)}), text), 140);
}

TEST(OverlayDrawing, RowsStackFromThePadding) {
  const QImage rows = draw({member("a"), member("b"), member("c")});
  // Row centres are 46 apart: 30, 76, 122.
  for (const int cy : {30, 76, 122}) EXPECT_GT(qAlpha(rows.pixel(5, cy)), 0) << cy;
  // Between two rows' avatars nothing is drawn.
  EXPECT_EQ(qAlpha(rows.pixel(5, 53)), 0);
}

// Screens a person looks at: the window's own drawing, as grabbed, and laid over a bright and
// a dark game scene as it shows in play.
class OverlayScreenshots : public ::testing::Test {
 protected:
  // A diagonal gradient under two translucent white ellipses, so that cropping and rounding show
  // up in the saved screenshots.
  static QImage avatar(QColor from, QColor to) {
    QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient g(0, 0, 96, 96);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(image.rect(), g);
    p.setBrush(QColor(255, 255, 255, 200));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(30, 18, 36, 36));
    p.drawEllipse(QRectF(14, 60, 68, 60));
    return image;
  }

  void shoot(const QString& name, const QList<OverlayMember>& members, double scale, double opacity,
             bool pictures) {
    // One picture per URL; when `pictures` is false the lookup gives null images and the window
    // falls back to initials.
    QHash<QString, QImage> images{
        {"https://a/1", avatar(QColor(230, 90, 60), QColor(120, 40, 160))},
        {"https://a/2", avatar(QColor(40, 160, 220), QColor(20, 60, 90))},
        {"https://a/3", avatar(QColor(250, 200, 60), QColor(60, 140, 60))}};
    VoiceOverlayWindow window(
        [&](const QString& url) { return pictures ? images.value(url) : QImage(); });
    window.setContent(members, scale, opacity);
    // The grab takes the window's size, so it is set to overlaySize first; the assertion below
    // checks the result.
    window.resize(overlaySize(scale, int(members.size())));
    const QImage grabbed = window.grab().toImage();
    ASSERT_EQ(grabbed.size(), window.size());
    QDir().mkpath(QStringLiteral(QORVEL_SCREENSHOT_DIR));
    EXPECT_TRUE(
        grabbed.save(QStringLiteral(QORVEL_SCREENSHOT_DIR "/voice-overlay-%1.png").arg(name)));

    // Wide enough for two copies with 20-pixel margins: the left half is a bright gradient, the
    // right half a dark flat colour.
    QImage scene(grabbed.width() * 2 + 60, grabbed.height() + 40,
                 QImage::Format_ARGB32_Premultiplied);
    QPainter p(&scene);
    QLinearGradient bright(0, 0, 0, scene.height());
    bright.setColorAt(0, QColor(150, 190, 230));
    bright.setColorAt(1, QColor(90, 140, 70));
    p.fillRect(QRect(0, 0, scene.width() / 2, scene.height()), bright);
    p.fillRect(QRect(scene.width() / 2, 0, scene.width() / 2, scene.height()), QColor(24, 22, 30));
    p.drawImage(20, 20, grabbed);
    p.drawImage(scene.width() / 2 + 20, 20, grabbed);
    p.end();
    EXPECT_TRUE(scene.save(
        QStringLiteral(QORVEL_SCREENSHOT_DIR "/voice-overlay-%1-in-game.png").arg(name)));
  }
};

TEST_F(OverlayScreenshots, AvatarsSpeakingMutedAndLongNames) {
  // The names are Chinese, and without this font the screenshots would show missing glyphs.
  ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")));
  shoot("avatars",
        {member("小明", true, false, "https://a/1"),
         member("一个名字非常非常长的队友（上单）", false, false, "https://a/2"),
         member("静音的玩家", false, true, "https://a/3"),
         member("说话但静音了", true, true, "https://a/1")},
        1.15, 0.4, true);
}

TEST_F(OverlayScreenshots, InitialsWithoutPictures) {
  shoot("initials",
        {member("alice", true), member("(bob)", false),
         member("张三丰太极拳传人第十八代掌门", false, true), member("用户", true, true)},
        1.15, 0.4, false);
}

TEST_F(OverlayScreenshots, LargeAndOpaque) {
  shoot("large-opaque",
        {member("小明", true, false, "https://a/1"), member("玩家二号", false, false),
         member("静音的玩家", false, true, "https://a/3")},
        1.4, 1.0, true);
}

TEST_F(OverlayScreenshots, SmallAndFaint) {
  shoot("small-faint", {member("小明", true, false, "https://a/1"), member("队友", false, true)},
        0.7, 0.15, true);
}

}  // namespace
}  // namespace qorvel::host::overlay
