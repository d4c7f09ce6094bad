#include "host/program_icon.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qorvel::host {
namespace {

// What the decoder refuses is covered with it (tests/platform/images).
TEST(ProgramIcon, ReadsThePngAndGivesNothingWhenItCannotBeRead) {
  QTemporaryDir dir;
  const QString png = dir.filePath("icon.png");
  QImage image(64, 64, QImage::Format_ARGB32);
  image.fill(Qt::blue);
  ASSERT_TRUE(image.save(png, "PNG"));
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

}  // namespace
}  // namespace qorvel::host
