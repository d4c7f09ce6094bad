#include "host/overlay/overlay_avatar_cache.h"

#include "platform/network/image_fetcher.h"
#include "platform/network/network_module.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent>

#include <vector>

namespace qorvel::host {

namespace {

// Pictures beyond this are refused before decoding.
constexpr qint64 kMaxSourcePixels = 16'000'000;

// Written exactly so: an address in capitals or of another scheme is never fetched.
bool hasFetchablePrefix(const QString& url) {
  return url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://"));
}

QImage decodeAvatar(const QByteArray& bytes) {
  if (bytes.isEmpty()) return {};
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  const QSize source = reader.size();
  if (source.isValid() && qint64(source.width()) * source.height() > kMaxSourcePixels) return {};
  // The whole picture fills the avatar's square; its aspect ratio is not kept.
  const QSize target(OverlayAvatarCache::kDecodedSize, OverlayAvatarCache::kDecodedSize);
  reader.setScaledSize(target);
  QImage image = reader.read();
  if (image.isNull()) return {};
  if (image.size() != target)
    image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The stored file's picture; a file that doesn't decode is removed, so it is fetched anew.
QImage decodeStoredFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  if (file.size() > OverlayAvatarCache::kMaxFileBytes) {
    file.close();
    QFile::remove(path);
    return {};
  }
  QImage image = decodeAvatar(file.readAll());
  file.close();
  if (image.isNull()) QFile::remove(path);
  return image;
}

// Kept on disk only when it is a picture.
QImage decodeAndStore(const QByteArray& bytes, const QString& path) {
  QImage image = decodeAvatar(bytes);
  if (image.isNull() || path.isEmpty()) return image;
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly)) {
    file.write(bytes);
    file.commit();
  }
  return image;
}

}  // namespace

OverlayAvatarCache::OverlayAvatarCache(QString folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), decoded_(kMaxDecoded) {}

OverlayAvatarCache::~OverlayAvatarCache() {
  // Before the rest goes: the fetcher's going ends the fetches still running.
  fetcher_.reset();
}

network::ImageFetcher* OverlayAvatarCache::_fetcher() {
  if (!fetcher_) fetcher_ = network::makeImageFetcher();
  return fetcher_.get();
}

void OverlayAvatarCache::_ensureFolder() {
  if (folderEnsured_) return;
  folderEnsured_ = true;
  // The folder is the user's own; failing to make it only means nothing is kept on disk.
  if (!folder_.isEmpty() && QDir().mkpath(folder_)) {
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
}

QString OverlayAvatarCache::defaultFolder() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  return base.isEmpty() ? QString() : base + QStringLiteral("/qorvel_voice_overlay");
}

QString OverlayAvatarCache::fileNameFor(const QString& url) {
  quint32 hash = 0x811C9DC5u;
  for (const char byte : url.toUtf8()) {
    hash ^= static_cast<quint8>(byte);
    hash *= 16777619u;
  }
  return QStringLiteral("a_%1.img").arg(hash, 8, 16, QLatin1Char('0'));
}

QImage OverlayAvatarCache::cached(const QString& url) const {
  const QImage* hit = decoded_.object(url);
  return hit ? *hit : QImage();
}

void OverlayAvatarCache::request(const QString& url) {
  if (url.isEmpty() || decoded_.contains(url) || loading_.contains(url)) return;
  const auto failed = failedUntil_.constFind(url);
  if (failed != failedUntil_.constEnd() && !failed->hasExpired()) return;
  [](QPointer<OverlayAvatarCache> self, QString url) -> QCoro::Task<void> {
    if (self) co_await self->load(std::move(url));
  }(this, url);
}

QCoro::Task<void> OverlayAvatarCache::loadAll(QStringList urls) {
  urls.removeDuplicates();
  std::vector<QCoro::Task<QImage>> loads;
  loads.reserve(urls.size());
  for (const QString& url : urls) loads.push_back(load(url));
  for (auto& task : loads) co_await task;
}

QCoro::Task<QImage> OverlayAvatarCache::load(QString url) {
  if (url.isEmpty() || !hasFetchablePrefix(url)) co_return QImage();
  if (const QImage* hit = decoded_.object(url)) co_return *hit;
  const auto failed = failedUntil_.constFind(url);
  if (failed != failedUntil_.constEnd() && !failed->hasExpired()) co_return QImage();

  QPointer<OverlayAvatarCache> self(this);
  if (loading_.contains(url)) {
    while (self) {
      const auto [settledUrl, image] = co_await qCoro(this, &OverlayAvatarCache::settled);
      if (settledUrl == url) co_return image;
    }
    co_return QImage();
  }

  loading_.insert(url);
  QImage image;
  try {
    image = co_await _fetchAndDecode(url);
  } catch (...) {
    image = QImage();
  }
  if (!self) co_return image;
  loading_.remove(url);
  if (image.isNull()) {
    failedUntil_.insert(url, QDeadlineTimer(retryDelayMs_));
  } else {
    failedUntil_.remove(url);
    decoded_.insert(url, new QImage(image));
  }
  emit settled(url, image);
  co_return image;
}

QCoro::Task<QImage> OverlayAvatarCache::_fetchAndDecode(QString url) {
  QPointer<OverlayAvatarCache> self(this);
  _ensureFolder();
  const QString path =
      folder_.isEmpty() ? QString() : folder_ + QLatin1Char('/') + fileNameFor(url);
  if (!path.isEmpty() && QFileInfo(path).isFile()) {
    QImage stored = co_await QtConcurrent::run(&decodeStoredFile, path);
    if (!stored.isNull() || !self) co_return stored;
  }
  network::ImageFetcher* fetcher = _fetcher();
  if (!fetcher) co_return QImage();
  const QByteArray bytes = co_await fetcher->fetch(QUrl(url), kMaxFileBytes, kTransferTimeoutMs);
  if (!self || bytes.isEmpty()) co_return QImage();
  co_return co_await QtConcurrent::run(&decodeAndStore, bytes, path);
}

}  // namespace qorvel::host
