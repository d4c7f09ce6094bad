#include "host/first_frame.h"

#include "host/os/prefault.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QTimer>
#include <QWidget>

namespace qorvel::host {
namespace {

class FirstFrameWatch : public QObject {
 public:
  FirstFrameWatch(QWidget* window, std::chrono::milliseconds delay, std::function<void()> action)
      : QObject(window), window_(window), delay_(delay), action_(std::move(action)) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Paint && !fired_) {
      fired_ = true;
      window_->removeEventFilter(this);
      // The timer belongs to the window: gone with it, the action never runs.
      QTimer::singleShot(delay_, window_, std::move(action_));
      deleteLater();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* window_;
  std::chrono::milliseconds delay_;
  std::function<void()> action_;
  bool fired_ = false;
};

// The first frame fills the window's whole buffer. Sized now and mapped in at once, its pages
// cost a fraction of what faulting them in one by one under the painter does.
void prepareFirstFrameBuffer(QWidget* window) {
  QBackingStore* store = window->backingStore();
  if (!store) return;
  if (store->size() != window->size()) store->resize(window->size());
  const QPaintDevice* device = store->paintDevice();
  if (!device || device->devType() != QInternal::Image) return;
  const auto* image = static_cast<const QImage*>(device);
  prefaultWritable(image->constBits(), static_cast<std::size_t>(image->sizeInBytes()));
}

}  // namespace

void showInOneFrame(QWidget* window) {
  window->show();
  // Delivered after the first expose, they would mark the whole window dirty again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
  prepareFirstFrameBuffer(window);
}

void afterFirstFrame(QWidget* window, std::chrono::milliseconds delay,
                     std::function<void()> action) {
  new FirstFrameWatch(window, delay, std::move(action));
}

}  // namespace qorvel::host
