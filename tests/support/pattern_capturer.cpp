/*
 * Each capture is a Session that registers with its PatternCapturer and draws frames on its own
 * thread into one reused pixel buffer, passing each frame to onFrame on that thread. end() and the
 * destructor wake the thread through the session's own mutex and condition variable. A session
 * ended by end() reports through onEnded; a destroyed one stops silently. The owner's mutex guards
 * only the session list.
 */
#include "tests/support/pattern_capturer.h"

#include "platform/livekit/types.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>
#include <vector>

namespace qorvel::testing {

using livekit::CaptureFrame;

class PatternCapturer::Session : public livekit::CaptureSession {
 public:
  // onCaptured_ is copied here, so markFrames() called after a capture starts does not affect it.
  // The delivered counter is shared with the owner. The session registers before its thread
  // starts.
  Session(PatternCapturer* owner, const livekit::CaptureRequest& request,
          std::function<void(const CaptureFrame&)> onFrame,
          std::function<void(const QString&)> onEnded)
      : owner_(owner), request_(request), onFrame_(std::move(onFrame)),
        onEnded_(std::move(onEnded)), onCaptured_(owner->onCaptured_),
        delivered_(owner->delivered_) {
    {
      std::lock_guard lock(owner_->mutex_);
      owner_->sessions_ << this;
    }
    thread_ = std::thread([this] { run(); });
  }
  // Joining before unregistering guarantees no callback runs after destruction. Stopping this way
  // never calls onEnded.
  ~Session() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    std::lock_guard lock(owner_->mutex_);
    owner_->sessions_.removeAll(this);
  }
  // The thread sees the reason at its next wake, calls onEnded on its own thread and exits. A
  // second end() before then replaces the reason.
  void end(const QString& reason) {
    {
      std::lock_guard lock(mutex_);
      endReason_ = reason;
    }
    wake_.notify_all();
  }

 private:
  void run() {
    // Four bytes per pixel; an empty maxSize means 1280x720.
    const QSize size = request_.maxSize.isEmpty() ? QSize(1280, 720) : request_.maxSize;
    const int w = size.width(), h = size.height(), stride = w * 4;
    const quint32 background = kColour.rgb();  // 0xAARRGGBB: B, G, R, X in memory
    std::vector<quint32> pixels(size_t(w) * size_t(h), background);
    // For example, a width of 1280 gives a 64-pixel bar.
    const int bar = std::max(1, w / kBarFraction);
    // For example, 30 fps gives 33333 µs. An fps of 0 or less is treated as 1.
    const auto period = std::chrono::microseconds(1'000'000 / std::max(1, request_.fps));
    auto next = std::chrono::steady_clock::now();
    int at = 0;
    for (int n = 0;; ++n) {
      {
        std::unique_lock lock(mutex_);
        // next starts at now, so frame 0 is drawn at once. Otherwise the wait lasts until the
        // deadline or until stopping or end is signalled.
        wake_.wait_until(lock, next, [&] { return stopping_ || endReason_.has_value(); });
        if (stopping_) return;
        if (endReason_) {
          // The reason is copied and the lock released before onEnded, so the callback may call
          // end() without deadlock.
          const QString reason = *endReason_;
          lock.unlock();
          if (onEnded_) onEnded_(reason);
          return;
        }
      }
      // Deadlines advance by a fixed period rather than from now. Frames that fall behind
      // therefore follow without waiting until the schedule is met again.
      next += period;
      // Move the bar: put the background back where it was, then draw it further on.
      for (int y = 0; y < h; ++y) {
        quint32* row = pixels.data() + size_t(y) * size_t(w);
        std::fill(row + at, row + std::min(w, at + bar), background);
      }
      // Advances by half a bar, wrapping at w - bar so the bar stays inside the frame. With w 1280
      // and bar 64, at takes multiples of 32 up to 1184.
      at = (at + bar / 2) % std::max(1, w - bar);
      for (int y = 0; y < h; ++y) {
        quint32* row = pixels.data() + size_t(y) * size_t(w);
        std::fill(row + at, row + std::min(w, at + bar), 0xFFFFFFFFu);
      }
      if (onCaptured_) {
        // Bit 0 is the leftmost block. Blocks are 48x48, white for 1 and black for 0, clipped to
        // the frame and drawn over the bar. For example, n = 5 whitens blocks 0 and 2.
        for (int bit = 0; bit < kMarkerBits; ++bit) {
          const quint32 colour = (quint32(n) >> bit) & 1u ? 0xFFFFFFFFu : 0xFF000000u;
          for (int y = 0; y < std::min(h, kMarkerBlock); ++y) {
            quint32* row = pixels.data() + size_t(y) * size_t(w);
            const int x0 = bit * kMarkerBlock;
            std::fill(row + std::min(w, x0), row + std::min(w, x0 + kMarkerBlock), colour);
          }
        }
      }
      CaptureFrame frame;
      // The frame points into the buffer that the next iteration redraws, so a receiver must copy
      // what it keeps during onFrame.
      frame.bgrx = reinterpret_cast<const uchar*>(pixels.data());
      frame.width = w;
      frame.height = h;
      frame.stride = stride;
      frame.timestampUs = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
      // The number is taken modulo 2^16, matching what the blocks can show. It is reported before
      // onFrame, with the same steady-clock timestamp.
      if (onCaptured_) onCaptured_(quint32(n) & ((1u << kMarkerBits) - 1), frame.timestampUs);
      if (onFrame_) onFrame_(frame);
      delivered_->fetch_add(1);
    }
  }

  PatternCapturer* owner_;
  const livekit::CaptureRequest request_;
  std::function<void(const CaptureFrame&)> onFrame_;
  std::function<void(const QString&)> onEnded_;
  std::function<void(quint32, qint64)> onCaptured_;
  std::shared_ptr<std::atomic<quint64>> delivered_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::optional<QString> endReason_;
  std::thread thread_;
};

QCoro::Task<QList<livekit::DesktopSource>> PatternCapturer::sources(
    QList<livekit::DesktopSourceType> types) {
  // Only a screen request lists anything: the single pattern source.
  if (!types.contains(livekit::DesktopSourceType::screen)) co_return QList<livekit::DesktopSource>{};
  co_return QList<livekit::DesktopSource>{
      livekit::DesktopSource{kSourceId, QStringLiteral("Pattern"), livekit::DesktopSourceType::screen, {}}};
}

std::unique_ptr<livekit::CaptureSession> PatternCapturer::startCapture(
    const livekit::CaptureRequest& request, std::function<void(const CaptureFrame&)> onFrame,
    std::function<void(const QString& reason)> onEnded) {
  auto session = std::make_unique<Session>(this, request, std::move(onFrame), std::move(onEnded));
  // The thread still starts; it picks up the end at its first wait and calls onEnded with this
  // reason.
  if (request.sourceId != kSourceId) session->end(QStringLiteral("source not found"));
  return session;
}

// At scale 0.5, blocks are 24 pixels, so the frame needs at least 384x24. The centre of each block
// is sampled and its Rec. 601 luma classified: above 200 is a 1, 60 or below a 0, and anything
// between means the frame carries no marker.
std::optional<quint32> PatternCapturer::readMarker(const QImage& frame, double scale) {
  const int block = int(kMarkerBlock * scale);
  if (frame.isNull() || frame.width() < block * kMarkerBits || frame.height() < block) return {};
  quint32 n = 0;
  for (int bit = 0; bit < kMarkerBits; ++bit) {
    const QColor c = frame.pixelColor(bit * block + block / 2, block / 2);
    const int luma = (c.red() * 299 + c.green() * 587 + c.blue() * 114) / 1000;
    if (luma > 200) n |= 1u << bit;
    else if (luma > 60) return {};  // not a marker block
  }
  return n;
}

void PatternCapturer::endAll(const QString& reason) {
  // Each end() takes only the session's own mutex, so holding the owner's mutex here does not
  // deadlock with a session thread.
  std::lock_guard lock(mutex_);
  for (Session* s : sessions_) s->end(reason);
}

int PatternCapturer::running() const {
  std::lock_guard lock(mutex_);
  // Sessions that have ended but are not yet destroyed still count.
  return int(sessions_.size());
}

}  // namespace qorvel::testing
