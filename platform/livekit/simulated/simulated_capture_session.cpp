/*
 * Runs each simulated capture on its own thread, which paints a solid frame at the requested rate
 * and hands it to onFrame until the session is destroyed or ended. A session adds itself to the
 * shared Captures list when constructed and takes itself out first in its destructor. This lets
 * endSource() reach running sessions under the list's lock. end() and the destructor only set
 * state under the session mutex and wake the thread. The callbacks are called only from run(), so
 * onFrame and onEnded run on the capture thread.
 */
#include "platform/livekit/simulated/simulated_capture_session.h"

#include <QByteArray>

#include <algorithm>
#include <chrono>

namespace qorvel::livekit {

// Appends without checking for duplicates; each session adds itself exactly once, from its
// constructor.
void SimulatedDesktopCapturer::Captures::add(SimulatedCaptureSession* session) {
  std::lock_guard lock(mutex_);
  sessions_ << session;
}

void SimulatedDesktopCapturer::Captures::remove(SimulatedCaptureSession* session) {
  std::lock_guard lock(mutex_);
  // Removes every entry for this pointer, and does nothing if it is absent.
  sessions_.removeAll(session);
}

void SimulatedDesktopCapturer::Captures::endSource(const QString& sourceId, const QString& reason) {
  // Held throughout, so a session being destroyed waits in remove() until this is done with it.
  std::lock_guard lock(mutex_);
  // Matches on sourceId, so every session of that source ends with the same reason. end() only
  // records the reason, so onEnded runs later on each session's thread.
  for (SimulatedCaptureSession* s : sessions_)
    if (s->sourceId() == sourceId) s->end(reason);
}

int SimulatedDesktopCapturer::Captures::count() const {
  std::lock_guard lock(mutex_);
  return int(sessions_.size());
}

SimulatedCaptureSession::SimulatedCaptureSession(
    std::shared_ptr<SimulatedDesktopCapturer::Captures> captures, const CaptureRequest& request,
    std::function<void(const CaptureFrame&)> onFrame, std::function<void(const QString&)> onEnded)
    : captures_(std::move(captures)),
      request_(request),
      onFrame_(std::move(onFrame)),
      onEnded_(std::move(onEnded)) {
  // Registered before the thread starts, so endSource() can reach the session for the whole time
  // run() may deliver frames.
  captures_->add(this);
  thread_ = std::thread([this] { run(); });
}

SimulatedCaptureSession::~SimulatedCaptureSession() {
  captures_->remove(this);
  {
    // Set under the mutex so that run()'s wait predicate cannot miss it between testing it and
    // going to sleep.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Blocks until run() returns, which includes any onFrame call already in progress.
  thread_.join();
}

void SimulatedCaptureSession::end(const QString& reason) {
  {
    std::lock_guard lock(mutex_);
    // Only the first reason is kept; later calls just wake the thread again.
    if (!endReason_) endReason_ = reason;
  }
  wake_.notify_all();
}

void SimulatedCaptureSession::run() {
  using Clock = std::chrono::steady_clock;
  const QSize size = request_.maxSize.isEmpty() ? QSize(640, 360) : request_.maxSize;
  // For example, 30 fps gives 1'000'000 / 30 = 33333 µs. An fps of zero or less is clamped to 1,
  // giving one frame a second.
  const auto interval = std::chrono::microseconds(1'000'000 / std::max(1, request_.fps));
  // Four bytes per pixel. 640×360 gives a stride of 2560 and a 921600-byte buffer.
  const int stride = size.width() * 4;
  QByteArray pixels(qsizetype(stride) * size.height(), Qt::Uninitialized);
  // The first frame is due at once, because wait_until on a time already reached returns as soon
  // as the predicate is false.
  auto next = Clock::now();
  for (unsigned frame = 0;; ++frame) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait_until(lock, next, [this] { return stopping_ || endReason_.has_value(); });
      // Stopping is tested before the end reason, so a destroyed session returns without calling
      // onEnded.
      if (stopping_) return;
      if (endReason_) {
        const QString reason = *endReason_;
        // The lock is dropped first, so onEnded may call end() or anything else that takes mutex_.
        lock.unlock();
        if (onEnded_) onEnded_(reason);
        return;
      }
    }
    // Frame 0 paints 0, frame 255 paints 255, and frame 256 wraps back to 0.
    pixels.fill(char(frame % 256));
    const auto now = Clock::now();
    // The frame points into pixels, which is repainted on the next pass. The timestamp is
    // microseconds on the steady clock.
    CaptureFrame f{reinterpret_cast<const uchar*>(pixels.constData()), size.width(),
                   size.height(), stride,
                   std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch())
                       .count()};
    if (onFrame_) onFrame_(f);
    // A consumer slower than the rate skips the frames it missed rather than catching up.
    next += interval;
    // For example, with a 33 ms interval and a callback that took 100 ms, next falls behind now
    // and is reset to now plus 33 ms.
    if (next < Clock::now()) next = Clock::now() + interval;
  }
}

}  // namespace qorvel::livekit
