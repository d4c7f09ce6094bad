#include "core/images/image_loader.h"

#include "core/images/image_fit.h"
#include "core/images/image_limits.h"
#include "core/images/image_work_pool.h"
#include "platform/images/image_fetch.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QtConcurrent>

namespace qorvel {

namespace {

constexpr int kTransferTimeoutMs = 30000;

QString cacheKey(QUrl url, QSize size, ImageFit fit) {
  url.setUserInfo(QString());
  return QStringLiteral("%1x%2%3 ")
             .arg(size.width())
             .arg(size.height())
             .arg(fit == ImageFit::contain ? QStringLiteral(" fit") : QString()) +
         url.toString(QUrl::FullyEncoded);
}

}  // namespace

ImageLoader::ImageLoader(qsizetype cacheBytes, QObject* parent)
    : QObject(parent),
      network_(new QNetworkAccessManager(this)),
      maxDownloadBytes_(kMaxSourceFileBytes),
      cache_(cacheBytes) {}

ImageLoader::~ImageLoader() = default;

ImageLoader* ImageLoader::shared() {
  static QPointer<ImageLoader> instance;
  if (!instance) instance = new ImageLoader(kDefaultCacheBytes, QCoreApplication::instance());
  return instance;
}

bool ImageLoader::isFetchable(const QUrl& url) {
  return images::isFetchableImageUrl(url);
}

QImage ImageLoader::cached(const QUrl& url, QSize size, ImageFit fit) const {
  const QImage* hit = cache_.object(cacheKey(url, size, fit));
  return hit ? *hit : QImage();
}

QCoro::Task<QImage> ImageLoader::load(QUrl url, QSize size, ImageFit fit) {
  if (!isFetchable(url) || size.isEmpty()) co_return QImage();
  // Credentials in an address would turn into an Authorization header.
  url.setUserInfo(QString());
  const QString key = cacheKey(url, size, fit);
  if (const QImage* hit = cache_.object(key)) co_return *hit;

  QPointer<ImageLoader> self(this);
  if (pending_.contains(key)) {
    // Someone is already fetching this picture: wait for its outcome.
    while (self) {
      const auto [settledKey, image] = co_await qCoro(this, &ImageLoader::settled);
      if (settledKey == key) co_return image;
    }
    co_return QImage();
  }

  pending_.insert(key);
  QImage image;
  try {
    const QByteArray bytes = co_await fetch(url);
    if (self && !bytes.isEmpty()) {
      image = co_await QtConcurrent::run(imageWorkPool(),
                                         fit == ImageFit::contain ? &decodeToFit : &decodeToCover,
                                         bytes, size);
    }
  } catch (...) {
    image = QImage();
  }
  if (!self) co_return image;
  pending_.remove(key);
  if (!image.isNull())
    cache_.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
  emit settled(key, image);
  co_return image;
}

QCoro::Task<QByteArray> ImageLoader::fetch(QUrl url) {
  co_return co_await images::fetchImageBytes(network_, std::move(url), maxDownloadBytes_,
                                             kTransferTimeoutMs);
}

}  // namespace qorvel
