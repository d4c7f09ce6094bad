/*
 * Maps each publisher tier to its capture size, frame rate, bitrate and picker texts, and maps a
 * viewer's layer choice to the LiveKit quality to request for a given publisher tier. The table in
 * tier() is the only source of these numbers, and isOriginal, degradationPreference and
 * _publisherTopDetail all read it. Viewer choices depend on whether the publisher's tier is
 * original. Only then is an original entry offered, and in that case "high" points at the 1080p
 * simulcast layer instead of the top layer. Nothing is stored; every member is static.
 */
#include "features/room/screen_share_quality.h"

#include <cmath>

namespace qorvel {

namespace {

// A missing publisher tier counts as not original, so viewers of such a share never see the
// original choice.
bool publisherOriginal(const std::optional<ScreenShareQuality>& publisher) {
  return publisher && ScreenShareQualityX::isOriginal(*publisher);
}

// These texts describe the two fixed layers in simulcastLayers(): 720p at 1.5 Mbps and 1080p at
// 3.5 Mbps, both at 30 fps.
const QString kLayer720 = QStringLiteral("720p · 30fps · 1.5Mbps");
const QString kLayer1080 = QStringLiteral("1080p · 30fps · 3.5Mbps");

}  // namespace

// Each entry holds width, height, frame rate, maximum bitrate in bit/s and the original flag. The
// two original tiers differ only in bitrate.
ScreenShareTier ScreenShareQualityX::tier(ScreenShareQuality quality) {
  switch (quality) {
    case ScreenShareQuality::smooth:
      return {1280, 720, 15, 1'500'000, false};
    case ScreenShareQuality::standard:
      return {1280, 720, 30, 3'000'000, false};
    case ScreenShareQuality::high:
      return {1920, 1080, 30, 5'000'000, false};
    case ScreenShareQuality::highFps:
      return {1920, 1080, 60, 6'000'000, false};
    case ScreenShareQuality::original10k:
      return {3840, 2160, 60, 10'000'000, true};
    case ScreenShareQuality::original20k:
      return {3840, 2160, 60, 20'000'000, true};
  }
  // An out-of-range enum value is read as the standard tier.
  return tier(ScreenShareQuality::standard);
}

QString ScreenShareQualityX::label(ScreenShareQuality quality) {
  switch (quality) {
    case ScreenShareQuality::smooth:
      return QStringLiteral("流畅");
    case ScreenShareQuality::standard:
      return QStringLiteral("标准");
    case ScreenShareQuality::high:
      return QStringLiteral("高清");
    case ScreenShareQuality::highFps:
      return QStringLiteral("高帧率");
    case ScreenShareQuality::original10k:
      return QStringLiteral("原画 10M");
    case ScreenShareQuality::original20k:
      return QStringLiteral("原画 20M");
  }
  // An out-of-range enum value gets an empty text.
  return {};
}

QString ScreenShareQualityX::detail(ScreenShareQuality quality) {
  switch (quality) {
    case ScreenShareQuality::smooth:
      return QStringLiteral("720p · 15 FPS");
    case ScreenShareQuality::standard:
      return QStringLiteral("720p · 30 FPS");
    case ScreenShareQuality::high:
      return QStringLiteral("1080p · 30 FPS");
    case ScreenShareQuality::highFps:
      return QStringLiteral("1080p · 60 FPS");
    case ScreenShareQuality::original10k:
      return QStringLiteral("原画 · 60 FPS · 10 Mbps");
    case ScreenShareQuality::original20k:
      return QStringLiteral("原画 · 60 FPS · 20 Mbps");
  }
  return {};
}

QString ScreenShareQualityX::choiceLabel(ScreenShareQuality quality) {
  // The detail goes inside full-width parentheses after the label.
  return label(quality) + QStringLiteral("（") + detail(quality) + QStringLiteral("）");
}

// Each index below the size of the enum's name table is cast back to the enum, so the order
// follows that table and the values must run 0..n-1. With allowOriginal false, every tier whose
// tier() has original set is left out: here original10k and original20k.
QList<ScreenShareQuality> ScreenShareQualityX::available(bool allowOriginal) {
  QList<ScreenShareQuality> out;
  for (std::size_t i = 0; i < SettingEnumNames<ScreenShareQuality>::names.size(); ++i) {
    const auto q = static_cast<ScreenShareQuality>(i);
    if (allowOriginal || !isOriginal(q)) out << q;
  }
  return out;
}

livekit::DegradationPreference ScreenShareQualityX::degradationPreference(
    ScreenShareQuality quality) {
  // Only tiers at 60 fps keep their frame rate: highFps and both original tiers. For example,
  // standard at 30 fps keeps its resolution instead.
  return tier(quality).frameRate >= 60 ? livekit::DegradationPreference::maintainFramerate
                                       : livekit::DegradationPreference::maintainResolution;
}

// Both layers are fixed whatever the tier, so a 720p tier still publishes a 1080p layer below its
// own top encoding.
QList<livekit::VideoParameters> ScreenShareQualityX::simulcastLayers() {
  return {livekit::VideoParameters{1280, 720, livekit::VideoEncoding{1'500'000, 30}},
          livekit::VideoParameters{1920, 1080, livekit::VideoEncoding{3'500'000, 30}}};
}

std::optional<livekit::VideoQuality> ScreenShareViewerQualityX::liveKitQualityFor(
    ScreenShareViewerQuality quality, Publisher publisher) {
  switch (quality) {
    case ScreenShareViewerQuality::automatic:
      return std::nullopt;
    // smooth asks for the lowest layer, which detailFor labels as 720p. clear asks for the middle
    // layer, labelled 1080p.
    case ScreenShareViewerQuality::smooth:
      return livekit::VideoQuality::low;
    case ScreenShareViewerQuality::clear:
      return livekit::VideoQuality::medium;
    case ScreenShareViewerQuality::high:
      // Under an original top layer, "high" is the 1080p simulcast layer.
      return publisherOriginal(publisher) ? livekit::VideoQuality::medium
                                          : livekit::VideoQuality::high;
    // Requests the top layer. availableFor offers this choice only when the publisher is original.
    case ScreenShareViewerQuality::original:
      return livekit::VideoQuality::high;
  }
  return std::nullopt;
}

QList<ScreenShareViewerQuality> ScreenShareViewerQualityX::availableFor(Publisher publisher) {
  // These four choices are always offered; original is appended as a fifth only for an original
  // publisher.
  QList<ScreenShareViewerQuality> out{ScreenShareViewerQuality::automatic,
                                      ScreenShareViewerQuality::smooth,
                                      ScreenShareViewerQuality::clear,
                                      ScreenShareViewerQuality::high};
  if (publisherOriginal(publisher)) out << ScreenShareViewerQuality::original;
  return out;
}

QString ScreenShareViewerQualityX::detailFor(ScreenShareViewerQuality quality,
                                             Publisher publisher) {
  switch (quality) {
    case ScreenShareViewerQuality::automatic:
      return QStringLiteral("按网络自适应");
    case ScreenShareViewerQuality::smooth:
      return kLayer720;
    case ScreenShareViewerQuality::clear:
      return kLayer1080;
    case ScreenShareViewerQuality::high:
      // For a non-original publisher the top layer is the tier's own encoding, so "high" shows
      // that tier's numbers. For an original publisher it repeats the 1080p layer text, matching
      // liveKitQualityFor.
      return publisherOriginal(publisher) ? kLayer1080 : _publisherTopDetail(publisher);
    case ScreenShareViewerQuality::original:
      return _publisherTopDetail(publisher);
  }
  return {};
}

QString ScreenShareViewerQualityX::_publisherTopDetail(Publisher publisher) {
  // An unknown publisher is described as the high tier.
  const ScreenShareQuality q = publisher.value_or(ScreenShareQuality::high);
  const ScreenShareTier t = ScreenShareQualityX::tier(q);
  QString size;
  // Heights of 2160 and above read 4K, 1440 to 2159 read 1440p, and 1080 to 1439 read 1080p. Lower
  // heights print the number, e.g. 720 gives "720p".
  if (t.height >= 2160)
    size = QStringLiteral("4K");
  else if (t.height >= 1440)
    size = QStringLiteral("1440p");
  else if (t.height >= 1080)
    size = QStringLiteral("1080p");
  else
    size = QString::number(t.height) + QLatin1Char('p');
  const double mbps = t.maxBitrate / 1'000'000.0;
  // Original tiers print whole megabits and the rest one decimal. For example, high gives "1080p ·
  // 30fps · 5.0Mbps" and original20k gives "4K · 60fps · 20Mbps".
  const QString rate = QString::number(mbps, 'f', t.original ? 0 : 1);
  return size + QStringLiteral(" · ") + QString::number(std::lround(double(t.frameRate))) +
         QStringLiteral("fps · ") + rate + QStringLiteral("Mbps");
}

QString ScreenShareViewerQualityX::shortLabel(ScreenShareViewerQuality quality) {
  switch (quality) {
    case ScreenShareViewerQuality::automatic:
      return QStringLiteral("自动");
    case ScreenShareViewerQuality::smooth:
      return QStringLiteral("流畅");
    case ScreenShareViewerQuality::clear:
      return QStringLiteral("清晰");
    case ScreenShareViewerQuality::high:
      return QStringLiteral("高清");
    case ScreenShareViewerQuality::original:
      return QStringLiteral("原画");
  }
  return {};
}

QString ScreenShareViewerQualityX::menuLabel(ScreenShareViewerQuality quality,
                                             Publisher publisher) {
  // Two spaces separate the short label from the detail.
  return shortLabel(quality) + QStringLiteral("  ") + detailFor(quality, publisher);
}

}  // namespace qorvel
