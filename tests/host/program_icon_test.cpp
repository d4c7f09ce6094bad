#include "host/program_icon.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qorvel::host {
namespace {

// A 64-pixel square of one colour, written as icon.png in the folder.
QString writeIcon(const QTemporaryDir& dir, QColor colour) {
  const QString png = dir.filePath("icon.png");
  QImage image(64, 64, QImage::Format_ARGB32);
  image.fill(colour);
  EXPECT_TRUE(image.save(png, "PNG"));
  return png;
}

// What the decoder refuses is covered with it (tests/platform/images).
TEST(ProgramIcon, ReadsThePngAndGivesNothingWhenItCannotBeRead) {
  QTemporaryDir dir;
  const QString png = writeIcon(dir, Qt::blue);
  const QString notPng = dir.filePath("broken.png");
  QFile broken(notPng);
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not an image");
  broken.close();

  const QIcon icon = loadProgramIcon(png);
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.availableSizes().value(0), QSize(64, 64));
  EXPECT_EQ(QColor(icon.pixmap(64).toImage().pixel(10, 10)), QColor(Qt::blue));
  EXPECT_EQ(icon.pixmap(22).size(), QSize(22, 22));   // the tray's
  EXPECT_EQ(icon.pixmap(128).size(), QSize(64, 64));  // never larger than the file
  EXPECT_TRUE(loadProgramIcon(dir.filePath("missing.png")).isNull());
  EXPECT_TRUE(loadProgramIcon(notPng).isNull());
}

// The window's icon and the tray's ask for several sizes in a burst: they come from the one
// decode the first of them makes (loading reads the header only). A few seconds later the
// full-size image is let go and the file is read again.
TEST(ProgramIcon, ABurstOfSizesComesFromOneReadThenTheImageIsLetGo) {
  QTemporaryDir dir;
  const QString png = writeIcon(dir, Qt::green);
  const QIcon icon = loadProgramIcon(png);
  EXPECT_EQ(QColor(icon.pixmap(48).toImage().pixel(5, 5)), QColor(Qt::green));
  ASSERT_TRUE(QFile::remove(png));

  EXPECT_EQ(icon.pixmap(16).size(), QSize(16, 16));
  EXPECT_EQ(QColor(icon.pixmap(32).toImage().pixel(5, 5)), QColor(Qt::green));
  // Bounded wait; each probe asks for a size not asked before.
  int probe = 17;
  EXPECT_TRUE(QTest::qWaitFor([&] { return icon.pixmap(probe++ % 60 + 1).isNull(); }, 10000));
}

}  // namespace
}  // namespace qorvel::host
