/*
 * Prepares one picked image for upload. A GIF is read up to the upload limit, validated and passed
 * on unchanged; any other file is read up to the source-file limit, checked against decode limits
 * and recompressed to JPEG. pickAndPrepare asks the injected picker for a path, then runs
 * prepareFile on the image work pool. The worker catches ImageUploadException and returns its text
 * as a value, and pickAndPrepare rethrows it on the awaiting side.
 */
#include "core/images/image_upload_service.h"

#include "base/errors/errors.h"
#include "core/images/gif_validation.h"
#include "core/images/image_compression.h"
#include "core/images/image_limits.h"
#include "core/images/image_work_pool.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

namespace qorvel {
namespace {

const QString kUnreadable = QStringLiteral("无法读取所选图片");
const QString kGifTooLarge = QStringLiteral("GIF 不能超过 5MB");
const QString kGifInvalid = QStringLiteral("GIF 文件无效或已损坏");
const QString kUnsupported = QStringLiteral("仅支持 JPG、PNG、WebP 和 GIF 图片");
const QString kStillTooLarge = QStringLiteral("图片压缩后仍超过 5MB，请选择尺寸更小的图片");

const QStringList kPickableExtensions = {QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                         QStringLiteral("png"), QStringLiteral("webp"),
                                         QStringLiteral("gif")};

[[noreturn]] void fail(const QString& text) {
  throw ImageUploadException(text);
}

// The file's content, refused by its size before anything is read.
QByteArray readBounded(const QString& path, qint64 limit, const QString& tooLargeText) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) fail(kUnreadable);
  const qint64 size = file.size();
  if (size <= 0) fail(kUnreadable);
  if (size > limit) fail(tooLargeText);
  // Reading one byte past the limit catches a file that grew after size() was taken, without
  // reading all of it.
  QByteArray bytes = file.read(limit + 1);
  if (bytes.isEmpty()) fail(kUnreadable);
  if (bytes.size() > limit) fail(tooLargeText);  // grew while being read
  return bytes;
}

// QtConcurrent carries only QException across threads, so the failure text
// travels back as a value.
struct PreparationOutcome {
  std::optional<PreparedImage> image;
  QString failure;
};

QFuture<PreparationOutcome> prepareOnWorker(const QString& path, int maxDimension) {
  return QtConcurrent::run(imageWorkPool(), [path, maxDimension] {
    try {
      return PreparationOutcome{ImageUploadService::prepareFile(path, maxDimension), {}};
    } catch (const ImageUploadException& e) {
      return PreparationOutcome{std::nullopt, e.message()};
    }
  });
}

}  // namespace

// The default picker is null, so pickAndPrepare returns nothing until the shell provides a real
// picker.
const state::Provider<std::shared_ptr<ImageFilePicker>> imageFilePickerProvider(
    [](state::Ref&) -> std::shared_ptr<ImageFilePicker> { return nullptr; });

const state::Provider<std::shared_ptr<ImageUploadService>> imageUploadServiceProvider(
    [](state::Ref& ref) {
      return std::make_shared<ImageUploadService>(ref.watch(imageFilePickerProvider));
    });

ImageUploadService::ImageUploadService(std::shared_ptr<ImageFilePicker> picker)
    : picker_(std::move(picker)) {}

QCoro::Task<std::optional<PreparedImage>> ImageUploadService::pickAndPrepare(int maxDimension) {
  if (!picker_) co_return std::nullopt;
  const auto path = co_await picker_->pickImageFile(kPickableExtensions);
  if (!path) co_return std::nullopt;
  const PreparationOutcome outcome = co_await prepareOnWorker(*path, maxDimension);
  // A missing image always comes with the failure text captured on the worker, which is rethrown
  // here as ImageUploadException.
  if (!outcome.image) fail(outcome.failure);
  co_return outcome.image;
}

PreparedImage ImageUploadService::prepareFile(const QString& path, int maxDimension) {
  const QFileInfo info(path);
  const QString name = info.fileName();
  // Only the extension selects the GIF path. A GIF is never recompressed, so it must already be
  // within kMaxUploadBytes.
  if (info.suffix().toLower() == QLatin1String("gif")) {
    QByteArray bytes = readBounded(path, kMaxUploadBytes, kGifTooLarge);
    if (!isValidGif(bytes)) fail(kGifInvalid);
    return {std::move(bytes), safeUploadName(name, QStringLiteral("gif"))};
  }
  const QByteArray bytes = readBounded(path, kMaxSourceFileBytes, kUnreadable);
  if (exceedsDecodeLimits(bytes)) fail(kUnreadable);
  auto jpeg = compressStaticImage(bytes, maxDimension);
  if (!jpeg) fail(kUnsupported);
  // compressStaticImage returns its last, lowest-quality try even when that is still too large, so
  // the size is checked here.
  if (jpeg->size() > kMaxUploadBytes) fail(kStillTooLarge);
  return {std::move(*jpeg), safeUploadName(name, QStringLiteral("jpg"))};
}

QString ImageUploadService::safeUploadName(const QString& name, const QString& extension) {
  QString base = name;
  const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
  // A name with no dot or a trailing dot stays whole: "a.b.png" becomes "a.b" and then "a_b",
  // "photo." becomes "photo_", and ".png" empties to "image".
  if (dot >= 0 && dot < base.size() - 1) base.truncate(dot);
  QString safe;
  // Iterating code points makes a character outside the BMP become a single "_" rather than two.
  for (char32_t c : base.toUcs4()) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-';
    safe += keep ? QChar(char16_t(c)) : QLatin1Char('_');
  }
  if (safe.isEmpty()) safe = QStringLiteral("image");
  return safe + QLatin1Char('.') + extension;
}

}  // namespace qorvel
