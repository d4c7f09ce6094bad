#pragma once

#include <QCache>
#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QUrl>

#include <memory>

namespace qorvel::network {
class ImageFetcher;
}

namespace qorvel {

// How a picture meets the size asked for: covering it (cropped around the centre) or
// fitting inside it whole.
enum class ImageFit { cover, contain };

// The one loader of remote pictures (avatars, community and message images).
// It has its own fetcher (made at the first fetch) that never carries the API token, fetches
// only http and https addresses (redirects included), decodes on worker threads at
// the size shown and keeps the results in a bounded in-memory cache. A download
// larger than a picture file may be (the size the image rules allow a source file)
// is given up as soon as its announced length or the bytes received pass it.
class ImageLoader : public QObject {
  Q_OBJECT

 public:
  static constexpr qsizetype kDefaultCacheBytes = 48 * 1024 * 1024;

  explicit ImageLoader(qsizetype cacheBytes = kDefaultCacheBytes, QObject* parent = nullptr);
  ~ImageLoader() override;

  // The application's loader, made on first use and owned by the application object.
  static ImageLoader* shared();

  static bool isFetchable(const QUrl& url);

  // Tests lower the download bound.
  void setMaxDownloadBytes(qint64 bytes) { maxDownloadBytes_ = bytes; }

  // The picture at `url` covering `size` device pixels; a null image when the address
  // is not fetchable or the download or decoding fails. Never throws.
  QCoro::Task<QImage> load(QUrl url, QSize size, ImageFit fit = ImageFit::cover);

  // What the cache holds for `url` at `size`, or a null image.
  QImage cached(const QUrl& url, QSize size, ImageFit fit = ImageFit::cover) const;

 signals:
  void settled(const QString& key, const QImage& image);

 private:
  QCoro::Task<QByteArray> fetch(QUrl url);

  std::unique_ptr<network::ImageFetcher> fetcher_;
  qint64 maxDownloadBytes_;
  QCache<QString, QImage> cache_;
  QSet<QString> pending_;
};

}  // namespace qorvel
