/*
 * Serves a scripted list of desktop sources through the capturer interface and records every
 * listing and refresh call for inspection. sources() can be parked until releaseListings() emits
 * listingsReleased. A failure set by failNextListing() is thrown once and then cleared. Capture
 * sessions share one Captures list, created on the first capture, which remove() uses to end the
 * sessions of the source it removes.
 */
#include "platform/livekit/simulated/simulated_desktop_capturer.h"

#include "platform/livekit/simulated/simulated_capture_session.h"

#include "platform/livekit/types.h"

#include <QCoroSignal>

namespace qorvel::livekit {

QCoro::Task<QList<DesktopSource>> SimulatedDesktopCapturer::sources(
    QList<DesktopSourceType> types) {
  // Recorded before waiting or failing, so held and failing listings still appear in listings().
  listings_ << types;
  // holding_ is tested once, on entry. A held listing resumes on the next listingsReleased.
  if (holding_) co_await qCoro(this, &SimulatedDesktopCapturer::listingsReleased);
  if (failure_) {
    // The failure is read after the hold, so one set while a listing waits still applies.
    // exchange() clears it, so only this listing throws.
    const QString message = *std::exchange(failure_, std::nullopt);
    throw LiveKitError(LiveKitError::Code::failed, message);
  }
  QList<DesktopSource> out;
  // Keeps the scripted order; an empty types list yields an empty result.
  for (const DesktopSource& s : sources_)
    if (types.contains(s.type)) out << s;
  co_return out;
}

QCoro::Task<void> SimulatedDesktopCapturer::refresh(QList<DesktopSourceType> types) {
  // Only recorded; the scripted sources are left unchanged.
  refreshes_ << types;
  co_return;
}

std::unique_ptr<CaptureSession> SimulatedDesktopCapturer::startCapture(
    const CaptureRequest& request, std::function<void(const CaptureFrame&)> onFrame,
    std::function<void(const QString& reason)> onEnded) {
  // Until the first capture there is no list, and runningCaptures() reports 0.
  if (!captures_) captures_ = std::make_shared<Captures>();
  auto session = std::make_unique<SimulatedCaptureSession>(captures_, request, std::move(onFrame),
                                                           std::move(onEnded));
  // An unlisted id still gets a running session; end() makes its thread call onEnded with this
  // reason.
  if (indexOf(request.sourceId) < 0) session->end(QStringLiteral("source not found"));
  return session;
}

int SimulatedDesktopCapturer::runningCaptures() const {
  return captures_ ? captures_->count() : 0;
}

qsizetype SimulatedDesktopCapturer::indexOf(const QString& id) const {
  for (qsizetype i = 0; i < sources_.size(); ++i)
    if (sources_[i].id == id) return i;
  return -1;
}

void SimulatedDesktopCapturer::add(const DesktopSource& source) {
  const qsizetype i = indexOf(source.id);
  // Adding an existing id replaces it in place, keeping its position, and still emits sourceAdded.
  if (i >= 0)
    sources_[i] = source;
  else
    sources_ << source;
  emit sourceAdded(source);
}

void SimulatedDesktopCapturer::remove(const QString& id) {
  const qsizetype i = indexOf(id);
  // An unknown id changes nothing and emits nothing; rename() and setThumbnail() do the same.
  if (i < 0) return;
  const DesktopSource gone = sources_.takeAt(i);
  // Sessions only get their reason here. Their onEnded calls come later on their own threads, not
  // before sourceRemoved.
  if (captures_) captures_->endSource(id, QStringLiteral("source closed"));
  emit sourceRemoved(gone);
}

void SimulatedDesktopCapturer::rename(const QString& id, const QString& name) {
  const qsizetype i = indexOf(id);
  if (i < 0) return;
  sources_[i].name = name;
  emit nameChanged(sources_[i]);
}

void SimulatedDesktopCapturer::setThumbnail(const QString& id, const QByteArray& thumbnail) {
  const qsizetype i = indexOf(id);
  if (i < 0) return;
  sources_[i].thumbnail = thumbnail;
  emit thumbnailChanged(sources_[i]);
}

int SimulatedDesktopCapturer::receiverCount() const {
  // Counts connections to the four source notifications only, not to listingsReleased.
  return receivers(SIGNAL(sourceAdded(qorvel::livekit::DesktopSource))) +
         receivers(SIGNAL(sourceRemoved(qorvel::livekit::DesktopSource))) +
         receivers(SIGNAL(nameChanged(qorvel::livekit::DesktopSource))) +
         receivers(SIGNAL(thumbnailChanged(qorvel::livekit::DesktopSource)));
}

}  // namespace qorvel::livekit
