#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>

namespace qorvel {

class ImageLoader;

// The pictures of the message list (message images and avatars), loaded once per address
// through the shared image loader at the size they are shown, whatever happens to the
// records that show them. Pictures of rows far from the screen let go of their pixels and
// keep their size, so their rows keep their height; they are asked for again when shown.
class MessageImages : public QObject {
  Q_OBJECT

 public:
  enum class Status { none, loading, loaded, failed };
  struct Entry {
    Status status = Status::none;
    QImage image;  // null while let go (or not loaded)
    QSize size;    // of the loaded picture, in device pixels, kept when its pixels go
    QSize asked;   // the size it was asked for
    bool reloading = false;
  };

  explicit MessageImages(QObject* parent = nullptr);
  void setLoader(ImageLoader* loader);

  // What is known of the picture at `url` decoded to fit `bounds` (device pixels); asks
  // for it the first time and again when its pixels were let go. An address that is not
  // http or https fails without a request.
  const Entry& picture(const QString& url, QSize bounds);
  // What is known of a message picture, without asking for it (a refused address: failed).
  const Entry& known(const QString& url) const;
  // The same for a round avatar covering `size`.
  const Entry& avatar(const QString& url, QSize size);

  // Lets go of the pixels of every picture and avatar not named here.
  void keepOnly(const QSet<QString>& pictures, const QSet<QString>& avatars);
  // How many hold pixels (benchmarks and tests).
  int heldCount() const;

 signals:
  // The picture's status or size changed: rows showing it are measured again.
  void changed(const QString& url);
  // Pixels let go came back at the size they had: rows showing it are painted again.
  void arrived(const QString& url);

 private:
  const Entry& request(QHash<QString, Entry>& entries, const QString& url, QSize size, bool contain);
  void load(bool picture, const QString& url, QSize size, bool contain);

  QPointer<ImageLoader> loader_;
  QHash<QString, Entry> pictures_;
  QHash<QString, Entry> avatars_;
};

}  // namespace qorvel
