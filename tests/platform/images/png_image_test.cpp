/*
 * Tests readPngImage and readPngSize on files written to a temporary folder. A decoded image must
 * match what Qt's own reader gives for the same file. For anything unreadable, readPngImage gives
 * a null image and readPngSize an empty size, except that a file cut after its header still
 * reports the header's size.
 */
#include "platform/images/png_image.h"

#include <QColor>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qorvel::images {
namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

TEST(PngImage, DecodesColourAndAlphaAsQtsOwnReaderDoes) {
  QTemporaryDir dir;
  const QString path = dir.filePath("icon.png");
  // A blue 48 by 32 image with one half-transparent pixel and one fully transparent corner.
  // Format_ARGB32 is not premultiplied, so the alpha 128 colour reads back exactly.
  QImage drawn(48, 32, QImage::Format_ARGB32);
  drawn.fill(QColor(20, 120, 220));
  drawn.setPixelColor(3, 5, QColor(200, 10, 30, 128));
  drawn.setPixelColor(47, 31, Qt::transparent);
  ASSERT_TRUE(drawn.save(path, "PNG"));

  const QImage read = readPngImage(path);
  ASSERT_EQ(read.size(), QSize(48, 32));
  EXPECT_EQ(read.format(), QImage::Format_ARGB32);
  // The whole image must equal what QImage itself reads from the same path.
  EXPECT_EQ(read, QImage(path));
  EXPECT_EQ(read.pixelColor(3, 5), QColor(200, 10, 30, 128));
  EXPECT_EQ(read.pixelColor(47, 31).alpha(), 0);
}

TEST(PngImage, GivesANullImageForWhatItCannotRead) {
  QTemporaryDir dir;
  QImage image(64, 64, QImage::Format_ARGB32);
  image.fill(Qt::blue);
  const QString whole = dir.filePath("whole.png");
  ASSERT_TRUE(image.save(whole, "PNG"));
  QFile file(whole);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The full encoded bytes of a 64 by 64 PNG, which the cut cases take their prefixes from.
  const QByteArray png = file.readAll();

  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"not an image", "not an image"},
      {"empty", ""},
      // Passes the header and fails while decoding.
      {"cut in half", png.left(png.size() / 2)},
      {"signature only", png.left(8)},
      {"a JPEG's start", QByteArray::fromHex("ffd8ffe000104a464946")},
  };
  for (const Case& c : cases) {
    // Each case gets its own file name, built from its label.
    const QString path = dir.filePath(QString::fromLatin1(c.name) + ".png");
    writeFile(path, c.bytes);
    EXPECT_TRUE(readPngImage(path).isNull()) << c.name;
    // The header alone names the size of a file cut after it.
    EXPECT_EQ(readPngSize(path), QString(c.name) == "cut in half" ? QSize(64, 64) : QSize())
        << c.name;
  }
  // The intact file reports its 64 by 64 size.
  EXPECT_EQ(readPngSize(whole), QSize(64, 64));
  EXPECT_TRUE(readPngSize(dir.filePath("missing.png")).isEmpty());
  EXPECT_TRUE(readPngImage(dir.filePath("missing.png")).isNull());
  // A folder path gives a null image as well.
  EXPECT_TRUE(readPngImage(dir.path()).isNull()) << "a folder";
}

}  // namespace
}  // namespace qorvel::images
