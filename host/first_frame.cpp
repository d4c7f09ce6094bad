#include "host/first_frame.h"

#include "host/os/prefault.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <QWindow>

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

// The first frame fills the window's whole buffer. Sized and mapped in at once when the
// window is first exposed, its pages cost a fraction of faulting them in one by one under the
// painter; done at show instead, it would hold back the window's map.
class FirstFrameBuffer : public QObject {
 public:
  FirstFrameBuffer(QWidget* widget, QWindow* window)
      : QObject(window), widget_(widget), window_(window) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) {
      window_->removeEventFilter(this);
      prepare();
      deleteLater();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void prepare() {
    QBackingStore* store = widget_->backingStore();
    if (!store) return;
    if (store->size() != widget_->size()) store->resize(widget_->size());
    const QPaintDevice* device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image) return;
    const auto* image = static_cast<const QImage*>(device);
    prefaultWritable(image->constBits(), static_cast<std::size_t>(image->sizeInBytes()));
  }

  QWidget* widget_;
  QWindow* window_;
};

}  // namespace

void showInOneFrame(QWidget* window) {
  window->show();
  // Delivered after the first expose, they would mark the whole window dirty again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
  if (QWindow* handle = window->windowHandle(); handle && !handle->isExposed())
    new FirstFrameBuffer(window, handle);
}

void afterFirstFrame(QWidget* window, std::chrono::milliseconds delay,
                     std::function<void()> action) {
  new FirstFrameWatch(window, delay, std::move(action));
}

}  // namespace qorvel::host
