#pragma once

#include "core/preferences/setting_enums.h"
#include "features/room/screen_share_modes.h"
#include "platform/livekit/types.h"

#include <QList>
#include <QString>

#include <optional>

namespace qorvel {

// What a publisher's tier captures and sends.
struct ScreenShareTier {
  int width = 0;
  int height = 0;
  int frameRate = 0;
  int maxBitrate = 0;  // bit/s
  bool original = false;
};

// The publisher's tiers: their capture parameters and the texts the picker and
// the settings screen show.
struct ScreenShareQualityX {
  static ScreenShareTier tier(ScreenShareQuality quality);
  static QString label(ScreenShareQuality quality);
  static QString detail(ScreenShareQuality quality);
  // How a choice of tier reads in the picker and the settings: "标准（720p · 30 FPS）".
  static QString choiceLabel(ScreenShareQuality quality);
  static QString name(ScreenShareQuality quality) { return enumName(quality); }
  // An unknown name (other case, empty) reads as the standard tier.
  static ScreenShareQuality fromName(QStringView name) { return screenShareQualityFromName(name); }
  static bool isOriginal(ScreenShareQuality quality) { return tier(quality).original; }
  // Every tier in order, without the original ones unless allowed.
  static QList<ScreenShareQuality> available(bool allowOriginal);
  // High frame rates keep their rate under pressure, the rest keep their resolution.
  static livekit::DegradationPreference degradationPreference(ScreenShareQuality quality);
  // Lowest first, the same for every tier; the tier's own encoding is the top layer.
  static QList<livekit::VideoParameters> simulcastLayers();
};

// The layer a viewer asks for, read against the publisher's tier (none: unknown,
// which counts as not original).
struct ScreenShareViewerQualityX {
  using Publisher = std::optional<ScreenShareQuality>;
  // None for automatic: no request is sent.
  static std::optional<livekit::VideoQuality> liveKitQualityFor(ScreenShareViewerQuality quality,
                                                                Publisher publisher);
  static QList<ScreenShareViewerQuality> availableFor(Publisher publisher);
  static QString detailFor(ScreenShareViewerQuality quality, Publisher publisher);
  static QString _publisherTopDetail(Publisher publisher);
  static QString shortLabel(ScreenShareViewerQuality quality);
  static QString menuLabel(ScreenShareViewerQuality quality, Publisher publisher);
};

}  // namespace qorvel
