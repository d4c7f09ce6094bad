/*
 * Non-virtual conveniences for Participant and Room, built only on their virtual accessors.
 */
#include "platform/livekit/room.h"

namespace qorvel::livekit {

namespace {

QList<std::shared_ptr<TrackPublication>> ofKind(const Participant& p, TrackKind kind) {
  QList<std::shared_ptr<TrackPublication>> out;
  for (const auto& pub : p.trackPublications())
    if (pub->kind() == kind) out.append(pub);
  return out;
}

}  // namespace

QList<std::shared_ptr<TrackPublication>> Participant::audioTrackPublications() const {
  return ofKind(*this, TrackKind::audio);
}

QList<std::shared_ptr<TrackPublication>> Participant::videoTrackPublications() const {
  return ofKind(*this, TrackKind::video);
}

bool Participant::isMuted() const {
  const auto audio = audioTrackPublications();
  // No audio publication counts as muted. When there are two and only the second is muted, the
  // result is false.
  return audio.isEmpty() || audio.first()->isMuted();
}

std::shared_ptr<RemoteParticipant> Room::remoteParticipant(const QString& identity) const {
  // Linear scan in join order; returns the first identity match, or null.
  for (const auto& p : remoteParticipants())
    if (p->identity() == identity) return p;
  return nullptr;
}

}  // namespace qorvel::livekit
