#include "core/images/image_loader.h"

#include "core/images/image_fit.h"
#include "core/images/image_limits.h"
#include "core/images/image_work_pool.h"
#include "platform/images/image_fetch.h"
#include "platform/network/image_fetcher.h"
#include "platform/network/network_module.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent>

#include <coroutine>
#include <utility>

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

// The outcome of a download someone else runs: the picture settled for `key`, or
// none when the loader goes first. Connected directly and armed at once: a queued
// wake-up (as QCoro's signal awaiter sends) dies with the loader, leaving the
// waiter suspended for good.
class SettledWait {
 public:
  SettledWait(ImageLoader* loader, QString key) : key_(std::move(key)) {
    settled_ = QObject::connect(loader, &ImageLoader::settled,
                                [this](const QString& settledKey, const QImage& image) {
                                  if (settledKey == key_) _end(image);
                                });
    destroyed_ = QObject::connect(loader, &QObject::destroyed, [this] { _end(QImage()); });
  }
  ~SettledWait() { _disarm(); }
  SettledWait(const SettledWait&) = delete;
  SettledWait& operator=(const SettledWait&) = delete;

  // Awaited through a plain pointer: GCC copies an awaited lvalue.
  struct Awaiter {
    SettledWait* wait;
    bool await_ready() const noexcept { return wait->ended_; }
    void await_suspend(std::coroutine_handle<> waiting) const noexcept { wait->waiting_ = waiting; }
    QImage await_resume() const { return std::move(wait->image_); }
  };
  Awaiter operator co_await() { return {this}; }

 private:
  void _disarm() {
    QObject::disconnect(settled_);
    QObject::disconnect(destroyed_);
  }
  void _end(const QImage& image) {
    if (ended_) return;
    ended_ = true;
    image_ = image;
    _disarm();
    if (waiting_) std::exchange(waiting_, {}).resume();
  }

  QString key_;
  QMetaObject::Connection settled_;
  QMetaObject::Connection destroyed_;
  QImage image_;
  bool ended_ = false;
  std::coroutine_handle<> waiting_;
};

}  // namespace

ImageLoader::ImageLoader(qsizetype cacheBytes, QObject* parent)
    : QObject(parent),
      maxDownloadBytes_(kMaxSourceFileBytes),
      cache_(cacheBytes) {}

ImageLoader::~ImageLoader() {
  // Before the cache goes: the fetcher's going ends the fetches still running with no
  // picture, so no load (nor whoever waits for the same picture) stays suspended for good.
  fetcher_.reset();
}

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

  if (pending_.contains(key)) {
    // Someone is already fetching this picture: wait for its outcome.
    SettledWait outcome(this, key);
    const QImage image = co_await outcome;
    co_return image;
  }

  QPointer<ImageLoader> self(this);

  pending_.insert(key);
  QImage image;
  try {
    const QByteArray bytes = co_await fetch(url);
    if (self && !bytes.isEmpty()) {
      QImage (*const decode)(const QByteArray&, QSize) =
          fit == ImageFit::contain ? &decodeToFit : &decodeToCover;
      image = co_await QtConcurrent::run(imageWorkPool(), decode, bytes, size);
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
  if (!fetcher_) fetcher_ = network::makeImageFetcher();
  if (!fetcher_) co_return QByteArray();
  co_return co_await fetcher_->fetch(std::move(url), maxDownloadBytes_, kTransferTimeoutMs);
}

}  // namespace qorvel
