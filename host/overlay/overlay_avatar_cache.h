#pragma once

#include <QCache>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace qorvel::network {
class ImageFetcher;
}

namespace qorvel::host {

// The overlay's members' pictures: downloaded once per address into a folder of the user's
// cache (one file per address, named by its hash, reused across runs) and kept decoded in
// memory. Only addresses written with "http://" or "https://" are fetched, without the API
// token; downloads are bounded in size and time; decoding runs on worker threads.
class OverlayAvatarCache : public QObject {
  Q_OBJECT

 public:
  static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
  static constexpr int kTransferTimeoutMs = 10000;
  // Decoded at one size, larger than the largest avatar drawn, and scaled when drawn.
  static constexpr int kDecodedSize = 96;
  static constexpr int kMaxDecoded = 256;
  // A picture that failed is not asked for again before this much time.
  static constexpr int kRetryDelayMs = 30000;

  explicit OverlayAvatarCache(QString folder = defaultFolder(), QObject* parent = nullptr);
  ~OverlayAvatarCache() override;

  // "qorvel_voice_overlay" in the user's cache folder.
  static QString defaultFolder();
  // "a_" and the 32-bit FNV-1a hash of the address's bytes in eight lower-case hex digits,
  // then ".img": nothing of the address itself reaches the file system.
  static QString fileNameFor(const QString& url);
  QString folder() const { return folder_; }

  // The decoded picture, or a null image when it isn't loaded.
  QImage cached(const QString& url) const;
  // Loads the picture unless it is loaded; a null image when it can't be had. One load per
  // address runs at a time: later callers wait for its outcome. Never throws.
  QCoro::Task<QImage> load(QString url);
  // Loads all of them side by side.
  QCoro::Task<void> loadAll(QStringList urls);
  // Starts loading in the background unless the picture is loaded, loading, or failed lately.
  void request(const QString& url);

  void setRetryDelayForTesting(int ms) { retryDelayMs_ = ms; }

 signals:
  // A load ended; a null image when it failed.
  void settled(const QString& url, const QImage& image);

 private:
  QCoro::Task<QImage> _fetchAndDecode(QString url);
  // Made at the first fetch: the overlay is built at start, pictures come only in a voice room.
  network::ImageFetcher* _fetcher();
  void _ensureFolder();

  std::unique_ptr<network::ImageFetcher> fetcher_;
  bool folderEnsured_ = false;
  QString folder_;
  QCache<QString, QImage> decoded_;
  QSet<QString> loading_;
  QHash<QString, QDeadlineTimer> failedUntil_;
  int retryDelayMs_ = kRetryDelayMs;
};

}  // namespace qorvel::host
