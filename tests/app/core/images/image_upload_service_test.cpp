/*
 * Tests ImageUploadService::pickAndPrepare end to end with a fake file picker. The tests cover
 * which extensions it offers and how still images are bounded on their longer side and re-encoded
 * as JPEG within kMaxUploadBytes. They also cover how GIFs pass through unchanged and which
 * user-facing message each refusal carries. Each test writes a source file into a temporary
 * directory, sets the picker's path, and runs a fresh service through the fixture. A nullopt
 * result means the pick was cancelled, while refusals surface as ImageUploadException.
 * safeUploadName and fitWithin are also checked directly against tables of inputs and results.
 */
#include "core/images/image_upload_service.h"

#include "base/errors/errors.h"
#include "core/images/image_compression.h"
#include "core/images/image_limits.h"
#include "tests/app/support/image_fixtures.h"
#include "tests/support/await_task.h"

#include <QBuffer>
#include <QCoroTask>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

using test::gifBytes;
using test::writeFile;

// Returns the preset path, where nullopt stands for a cancelled dialog, and records the extensions
// the service asked it to offer.
class FakePicker : public ImageFilePicker {
 public:
  std::optional<QString> path;
  QStringList offered;
  QCoro::Task<std::optional<QString>> pickImageFile(QStringList extensions) override {
    offered = extensions;
    co_return path;
  }
};

class ImageUpload : public ::testing::Test {
 protected:
  // Builds a new service per call around the shared picker, so the path set here is what the
  // service sees; the 60 second wait leaves room for encoding large images.
  std::optional<PreparedImage> prepare(const std::optional<QString>& path, int maxDimension) {
    picker->path = path;
    ImageUploadService service(picker);
    return qorvel::testing::awaitTask(service.pickAndPrepare(maxDimension), 60000);
  }
  // Returns the refusal message, or a fixed text when preparing succeeds or is cancelled, so an
  // unexpected success shows up as a mismatch.
  QString failureOf(const QString& path, int maxDimension = 1024) {
    try {
      prepare(path, maxDimension);
    } catch (const ImageUploadException& e) {
      return e.message();
    }
    return QStringLiteral("(no failure)");
  }
  QString file(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

  QTemporaryDir dir;
  std::shared_ptr<FakePicker> picker = std::make_shared<FakePicker>();
};

// Checks that the prepared bytes are JPEG and reads their pixel size from the header without
// decoding the whole picture.
QSize jpegSize(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  EXPECT_EQ(reader.format(), "jpeg");
  return reader.size();
}

TEST_F(ImageUpload, CancelledPickerGivesNothingAndOffersTheImageTypes) {
  EXPECT_FALSE(prepare(std::nullopt, 1024));
  EXPECT_EQ(picker->offered, (QStringList{"jpg", "jpeg", "png", "webp", "gif"}));
}

TEST_F(ImageUpload, LargePngIsResizedIntoAJpegWithinTheLimit) {
  // Stored without compression so the source is far above 5 MB.
  ASSERT_TRUE(test::texturedImage(4000, 3000).save(file("照片 大.png"), "png", 100));
  // Guards the premise: the source must really exceed the upload limit before conversion.
  ASSERT_GT(QFile(file("照片 大.png")).size(), kMaxUploadBytes);
  const auto image = prepare(file("照片 大.png"), 2048);
  ASSERT_TRUE(image);
  EXPECT_LE(image->bytes.size(), kMaxUploadBytes);
  // 4000 by 3000 bounded to 2048 keeps the ratio: 3000 times 2048 divided by 4000 is 1536.
  EXPECT_EQ(jpegSize(image->bytes), QSize(2048, 1536));
  EXPECT_EQ(image->filename, "____.jpg");  // four characters replaced
}

// One size row: source format and size, the bound on the longer side, and the expected JPEG size.
struct SizeCase {
  const char* name;
  const char* format;
  QSize source;
  int maxDimension;
  QSize expected;
};
// Prints only the row name so failure messages stay short.
void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.name;
}

class ImageUploadSizes : public ImageUpload, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ImageUploadSizes, BoundsTheLongerSide) {
  const SizeCase& c = GetParam();
  // Formats without an installed codec, such as webp on some systems, are skipped instead of
  // failing.
  if (!QImageReader::supportedImageFormats().contains(c.format)) GTEST_SKIP() << "no codec";
  const QString path = file(QStringLiteral("source.") + c.format);
  ASSERT_TRUE(test::texturedImage(c.source.width(), c.source.height()).save(path, c.format));
  const auto image = prepare(path, c.maxDimension);
  ASSERT_TRUE(image);
  EXPECT_EQ(jpegSize(image->bytes), c.expected);
  // Whatever the source format, the output name takes the .jpg extension.
  EXPECT_EQ(image->filename, "source.jpg");
}

// 1000 by 3000 at 1024 gives a width of 1000 times 1024 divided by 3000, about 341.3, shown as
// 341; a source smaller than the bound, or exactly at it, keeps its size.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageUploadSizes,
    ::testing::Values(SizeCase{"tallJpeg", "jpeg", {1000, 3000}, 1024, {341, 1024}},
                      SizeCase{"squarePng", "png", {1500, 1500}, 1024, {1024, 1024}},
                      SizeCase{"smallWebpKeepsSize", "webp", {300, 200}, 1024, {300, 200}},
                      SizeCase{"exactBoundKeepsSize", "png", {1024, 600}, 1024, {1024, 600}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageUpload, TransparentPixelsBecomeWhite) {
  // JPEG has no alpha, so fully transparent pixels must be flattened onto white; a gray above 245
  // leaves room for compression error.
  QImage clear(8, 8, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  ASSERT_TRUE(clear.save(file("clear.png")));
  const auto image = prepare(file("clear.png"), 1024);
  ASSERT_TRUE(image);
  EXPECT_GT(qGray(QImage::fromData(image->bytes).pixel(4, 4)), 245);
}

TEST_F(ImageUpload, GifIsPassedOnUnchanged) {
  const QByteArray gif = gifBytes(4096);
  const auto image = prepare(writeFile(file("party time.GIF"), gif), 1024);
  ASSERT_TRUE(image);
  // The GIF bytes come back identical; the space becomes an underscore and the extension is
  // lower-cased.
  EXPECT_EQ(image->bytes, gif);
  EXPECT_EQ(image->filename, "party_time.gif");
}

TEST_F(ImageUpload, GifOfExactlyFiveMegabytesIsAccepted) {
  // Exactly kMaxUploadBytes is accepted; one byte more appears among the refusals below.
  const QByteArray gif = gifBytes(kMaxUploadBytes);
  ASSERT_EQ(gif.size(), kMaxUploadBytes);
  const auto image = prepare(writeFile(file("a.gif"), gif), 1024);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->bytes.size(), kMaxUploadBytes);
}

// One refusal row: the file name, whose extension decides the GIF or still-image path, the
// contents, and the exact message expected.
struct FailureCase {
  const char* name;
  const char* fileName;
  QByteArray bytes;
  const char* expected;
};
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class ImageUploadFailures : public ImageUpload,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ImageUploadFailures, RefusesWithTheUserText) {
  const FailureCase& c = GetParam();
  // writeFile returns the path it wrote, which is handed to the picker.
  EXPECT_EQ(failureOf(writeFile(file(c.fileName), c.bytes)), QString::fromUtf8(c.expected));
}

// Empty files give the same message whatever their extension; broken bodies under still-image
// names get the supported-types message; anything named .gif that does not parse as a GIF gets the
// GIF message, even a valid PNG header; an oversized GIF gets the size message.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageUploadFailures,
    ::testing::Values(
        FailureCase{"emptyFile", "empty.png", {}, "无法读取所选图片"},
        FailureCase{"emptyGif", "empty.gif", {}, "无法读取所选图片"},
        FailureCase{"brokenJpeg", "broken.jpg", "\xff\xd8\xff not really a jpeg",
                    "仅支持 JPG、PNG、WebP 和 GIF 图片"},
        FailureCase{"textAsPng", "notes.png", "hello", "仅支持 JPG、PNG、WebP 和 GIF 图片"},
        FailureCase{"brokenGif", "broken.gif", "GIF89a garbage garbage", "GIF 文件无效或已损坏"},
        FailureCase{"truncatedGif", "cut.gif", gifBytes().left(30), "GIF 文件无效或已损坏"},
        FailureCase{"pngNamedGif", "fake.gif", test::pngHeaderOnly(10, 10), "GIF 文件无效或已损坏"},
        FailureCase{"gifOverLimit", "big.gif", gifBytes(kMaxUploadBytes + 1), "GIF 不能超过 5MB"},
        // A small file whose header claims 30000 x 30000 pixels is never decoded.
        FailureCase{"decompressionBomb", "bomb.png", test::pngHeaderOnly(30000, 30000),
                    "无法读取所选图片"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageUpload, SourceFileOverTheReadLimitIsRefusedUnread) {
  QFile huge(file("huge.png"));
  ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
  // The sparse file is one byte over kMaxSourceFileBytes and must be refused by its size, with the
  // same message as an unreadable file.
  ASSERT_TRUE(huge.resize(kMaxSourceFileBytes + 1));  // sparse: nothing is written
  huge.close();
  EXPECT_EQ(failureOf(huge.fileName()), "无法读取所选图片");
}

TEST_F(ImageUpload, MissingFileIsUnreadable) {
  // A missing path is reported as unreadable, not treated as a cancelled pick.
  EXPECT_EQ(failureOf(file("gone.png")), "无法读取所选图片");
}

TEST_F(ImageUpload, ImageStillOverTheLimitAfterCompressionIsRefused) {
  // Pure noise barely compresses: at this size even quality 45 stays above 5 MB.
  ASSERT_TRUE(test::noiseImage(5000, 4000).save(file("noise.bmp"), "bmp"));
  // A bound of 5000 keeps the 5000 by 4000 noise at full size, so only JPEG quality could shrink
  // it, and that is not enough.
  EXPECT_EQ(failureOf(file("noise.bmp"), 5000), "图片压缩后仍超过 5MB，请选择尺寸更小的图片");
}

// One name row: the picked name, the extension to attach, and the expected upload name.
struct NameCase {
  const char* name;
  const char* extension;
  const char* expected;
};
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.name;
}

class SafeName : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeName, Cleans) {
  EXPECT_EQ(ImageUploadService::safeUploadName(QString::fromUtf8(GetParam().name),
                                               QString::fromUtf8(GetParam().extension)),
            QString::fromUtf8(GetParam().expected));
}

// Each non-ASCII character, the emoji included, becomes one underscore. A non-empty final
// extension is dropped, but a trailing dot and the inner dots turn into underscores. An empty stem
// falls back to "image". Dots and slashes in a path-like name are all replaced, so no separator
// survives.
INSTANTIATE_TEST_SUITE_P(
    Cases, SafeName,
    ::testing::Values(NameCase{"我的照片.PNG", "jpg", "____.jpg"},
                      NameCase{".png", "jpg", "image.jpg"}, NameCase{"", "gif", "image.gif"},
                      NameCase{"holiday 2024.final.jpeg", "jpg", "holiday_2024_final.jpg"},
                      NameCase{"ok_name-1", "jpg", "ok_name-1.jpg"},
                      NameCase{"trailing.", "jpg", "trailing_.jpg"},
                      NameCase{"../../etc/passwd.png", "jpg", "______etc_passwd.jpg"},
                      NameCase{"smile😀.gif", "gif", "smile_.gif"}));

// The longer side is scaled to the bound with the ratio kept, and a square fills both sides.
// 100000 by 10 still keeps its short side at 1 pixel rather than 0, and sizes already within the
// bound are unchanged.
TEST(FitWithin, KeepsAspectRatioAndPrefersTheWidthWhenSquare) {
  EXPECT_EQ(fitWithin({4000, 3000}, 2048), QSize(2048, 1536));
  EXPECT_EQ(fitWithin({1000, 3000}, 1024), QSize(341, 1024));
  EXPECT_EQ(fitWithin({5000, 5000}, 1024), QSize(1024, 1024));
  EXPECT_EQ(fitWithin({100000, 10}, 1024), QSize(1024, 1));
  EXPECT_EQ(fitWithin({800, 600}, 1024), QSize(800, 600));
}

}  // namespace
}  // namespace qorvel
