/*
 * Keeps one Entry per address for message pictures and a separate table for avatars, so each
 * address is loaded once however rows come and go. picture and avatar both go through request,
 * which starts a load on first sight or when pixels were let go; load fetches detached and writes
 * into the same table, emitting changed when status or size is new and arrived when dropped pixels
 * return at their old size. keepOnly, called by the list view after a full paint, clears pixels
 * but keeps status and size.
 */
#include "features/chat/message_images.h"

#include "base/async/detached.h"
#include "core/images/image_loader.h"

#include <QUrl>

namespace qorvel {

MessageImages::MessageImages(QObject* parent) : QObject(parent) {}

void MessageImages::setLoader(ImageLoader* loader) {
  loader_ = loader;
}

// Never inserts: a known address returns its entry, an unknown one a shared static reading none if
// fetchable, failed if not.
const MessageImages::Entry& MessageImages::known(const QString& url) const {
  static const Entry none;
  // An address never fetched is measured as failed, as it is painted.
  static const Entry refused{Status::failed, {}, {}, {}, false};
  const auto it = pictures_.constFind(url);
  if (it != pictures_.cend()) return *it;
  return ImageLoader::isFetchable(QUrl(url)) ? none : refused;
}

const MessageImages::Entry& MessageImages::picture(const QString& url, QSize bounds) {
  return request(pictures_, url, bounds, true);
}

const MessageImages::Entry& MessageImages::avatar(const QString& url, QSize size) {
  return request(avatars_, url, size, false);
}

const MessageImages::Entry& MessageImages::request(QHash<QString, Entry>& entries,
                                                   const QString& url, QSize size,
                                                   bool contain) {
  // operator[] inserts a default entry (status none) on first sight, which then persists for the
  // object's life.
  Entry& entry = entries[url];
  // Which table is recorded by address so the finished load writes back into the same one.
  const bool picture = &entries == &pictures_;
  // Loaded, pixels let go and no reload running: the loader's cache is tried at the size first
  // asked, and only a miss starts a reload.
  if (entry.status == Status::loaded && entry.image.isNull() && !entry.reloading) {
    // Let go while far off: the loader's cache may still hold it.
    ImageLoader* loader = loader_ ? loader_.data() : ImageLoader::shared();
    const ImageFit fit = contain ? ImageFit::contain : ImageFit::cover;
    entry.image = loader->cached(QUrl(url), entry.asked, fit);
    if (entry.image.isNull()) {
      entry.reloading = true;
      load(picture, url, entry.asked, contain);
    }
    return entries[url];
  }
  // Loading, failed, or loaded with pixels return unchanged; a later call with another size asks
  // nothing, so the first size asked wins.
  if (entry.status != Status::none) return entry;
  // A refused address is marked failed at once and never requested.
  if (!ImageLoader::isFetchable(QUrl(url))) {
    entry.status = Status::failed;
    return entry;
  }
  entry.status = Status::loading;
  entry.asked = size;
  load(picture, url, size, contain);
  return entries[url];
}

void MessageImages::load(bool picture, const QString& url, QSize size, bool contain) {
  ImageLoader* loader = loader_ ? loader_.data() : ImageLoader::shared();
  QPointer<MessageImages> self(this);
  detached(
      [](QPointer<MessageImages> self, QPointer<ImageLoader> loader, bool picture, QString url,
         QSize size, bool contain) -> QCoro::Task<void> {
        if (!loader) co_return;
        const ImageFit fit = contain ? ImageFit::contain : ImageFit::cover;
        const QImage image = co_await loader->load(QUrl(url), size, fit);
        if (!self) co_return;
        // Looked up again after the await, since inserts into the hash meanwhile may have moved
        // the entry.
        Entry& done = (picture ? self->pictures_ : self->avatars_)[url];
        const bool again = done.reloading;
        done.reloading = false;
        // Example: a picture first loaded at 600x400, let go, reloads at 600x400: only pixels
        // return and arrived repaints without remeasuring. A null or differently sized result
        // updates status and size and emits changed.
        if (again && !image.isNull() && image.size() == done.size) {
          done.image = image;
          emit self->arrived(url);
          co_return;
        }
        done.status = image.isNull() ? Status::failed : Status::loaded;
        done.image = image;
        done.size = image.size();
        emit self->changed(url);
      }(self, loader, picture, url, size, contain),
      "message image");
}

void MessageImages::keepOnly(const QSet<QString>& pictures, const QSet<QString>& avatars) {
  for (auto it = pictures_.begin(); it != pictures_.end(); ++it) {
    // Only pixels go; status, size and asked stay so rows keep their height and the next request
    // reloads.
    if (!it->image.isNull() && !pictures.contains(it.key())) it->image = QImage();
  }
  for (auto it = avatars_.begin(); it != avatars_.end(); ++it) {
    if (!it->image.isNull() && !avatars.contains(it.key())) it->image = QImage();
  }
}

int MessageImages::heldCount() const {
  int held = 0;
  for (const Entry& e : pictures_) held += e.image.isNull() ? 0 : 1;
  for (const Entry& e : avatars_) held += e.image.isNull() ? 0 : 1;
  return held;
}

}  // namespace qorvel
