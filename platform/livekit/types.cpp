/*
 * Turns the track-source and disconnect-reason enumerations into text: sources through a fixed
 * switch to the protocol's names, reasons through Qt's meta-enum registry.
 */
#include "platform/livekit/types.h"

#include <QMetaEnum>

namespace qorvel::livekit {

QString trackSourceName(TrackSource source) {
  switch (source) {
    case TrackSource::camera:
      return QStringLiteral("camera");
    case TrackSource::microphone:
      return QStringLiteral("microphone");
    case TrackSource::screenShare:
      return QStringLiteral("screen_share");
    case TrackSource::screenShareAudio:
      return QStringLiteral("screen_share_audio");
    case TrackSource::unknown:
      break;
  }
  // The unknown case breaks out to this return, which also serves any value outside the
  // enumerators.
  return QStringLiteral("unknown");
}

QString disconnectReasonName(DisconnectReason reason) {
  return QString::fromLatin1(QMetaEnum::fromType<DisconnectReason>().valueToKey(int(reason)));
}

}  // namespace qorvel::livekit
