#include "core/images/image_loader.h"

#include "core/images/image_fit.h"
#include "core/images/image_limits.h"
#include "core/images/image_work_pool.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QtConcurrent>

#include <memory>

namespace qorvel {

namespace {

constexpr int kMaxRedirects = 5;
constexpr int kTransferTimeoutMs = 30000;

QString cacheKey(QUrl url, QSize size, ImageFit fit) {
  url.setUserInfo(QString());
  return QStringLiteral("%1x%2%3 ")
             .arg(size.width())
             .arg(size.height())
             .arg(fit == ImageFit::contain ? QStringLiteral(" fit") : QString()) +
         url.toString(QUrl::FullyEncoded);
}

struct ReplyDeleter {
  void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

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
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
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
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(kMaxRedirects);
  request.setTransferTimeout(kTransferTimeoutMs);
  // Pictures come from many hosts: no cookies go out or are kept.
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  std::unique_ptr<QNetworkReply, ReplyDeleter> reply(network_->get(request));
  QNetworkReply* raw = reply.get();
  // Every hop must stay on http or https, and carry no credentials.
  connect(raw, &QNetworkReply::redirected, raw, [raw](const QUrl& target) {
    if (isFetchable(target) && target.userInfo().isEmpty()) {
      emit raw->redirectAllowed();
    } else {
      raw->abort();
    }
  });
  // Given up early, so an endless or huge body is never held whole.
  const qint64 limit = maxDownloadBytes_;
  connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, limit] {
    const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > limit) raw->abort();
  });
  connect(raw, &QNetworkReply::downloadProgress, raw, [raw, limit](qint64 received, qint64) {
    if (received > limit) raw->abort();
  });
  co_await qCoro(raw).waitForFinished();
  const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (raw->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
    co_return QByteArray();
  }
  co_return raw->readAll();
}

}  // namespace qorvel
