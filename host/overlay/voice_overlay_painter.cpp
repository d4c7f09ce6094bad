/*
 * Draws each member's row from top to bottom with the layout functions' sizes and alpha levels: a
 * ring while speaking, the picture clipped to a circle or an initial on a disc, then the label in
 * a rounded pill. Speaking members use fixed colours; silent ones take their alpha from
 * overlayAlphas, and a muted name's colour overrides both.
 */
#include "host/overlay/voice_overlay_painter.h"

#include "host/overlay/voice_overlay_layout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace qorvel::host::overlay {

namespace {

// Colours read with QColor::fromRgba carry their alpha in the top byte; those given to withAlpha
// carry none, since fromRgb ignores it.
constexpr QRgb kRing = 0xF0C8F542;
constexpr QRgb kSpeakingInitialFill = 0xEBC8F542;
constexpr QRgb kSilentInitialFill = 0x343A38;
constexpr QRgb kSpeakingInitial = 0xFF0E120C;
constexpr QRgb kSilentInitial = 0xE6EAE4;
constexpr QRgb kSpeakingPill = 0x1C281E;
constexpr QRgb kSilentPill = 0x1C1E20;
constexpr QRgb kSpeakingName = 0xF5ECFADC;
constexpr QRgb kSilentName = 0xECF0EC;
constexpr QRgb kMutedName = 0x969A9E;
constexpr double kRingWidth = 2.5;

QColor withAlpha(QRgb rgb, int alpha) {
  QColor colour = QColor::fromRgb(rgb);
  colour.setAlpha(alpha);
  return colour;
}

QFont overlayFont(double pixelSize, bool bold) {
  QFont font;
  font.setFamilies(overlayFontFamilies());
  // Rounded half up and kept at least 1, as a pixel size must be positive.
  font.setPixelSize(std::max(1, roundHalfUp(pixelSize)));
  font.setBold(bold);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

}  // namespace

QStringList overlayFontFamilies() {
  return {QStringLiteral("Microsoft YaHei UI"), QStringLiteral("WenQuanYi Micro Hei"),
          QStringLiteral("Noto Sans CJK SC"), QStringLiteral("sans-serif")};
}

void paintVoiceOverlay(QPainter& painter, QSize size, const QList<OverlayMember>& members,
                       double scale, double opacity, const AvatarLookup& avatar) {
  // Nothing is drawn without members or with an empty window, and the caller's painter is left
  // untouched.
  if (members.isEmpty() || size.width() <= 0 || size.height() <= 0) return;
  const OverlayMetrics m = overlayMetrics(scale);
  const OverlayAlphas a = overlayAlphas(opacity);
  const QFont nameFont = overlayFont(m.nameFontPx, false);
  const QFont initialFont = overlayFont(m.initialFontPx, true);
  const QFontMetricsF nameMetrics(nameFont);
  const double k = m.avatar;

  // Saved and restored around all rows so that the render hints don't leak to the caller.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (int i = 0; i < members.size(); ++i) {
    const OverlayMember& member = members[i];
    const double cy = overlayRowCenter(m, i);
    const QRectF avatarSquare(0, cy - k / 2, k, k);

    if (member.speaking) {
      painter.setPen(QPen(QColor::fromRgba(kRing), kRingWidth));
      painter.setBrush(Qt::NoBrush);
      // The ring is drawn on a square 2 pixels larger on each side, so it encircles the avatar
      // rather than covering it.
      painter.drawEllipse(QRectF(-2, cy - k / 2 - 2, k + 4, k + 4));
    }

    const QImage picture =
        member.avatarUrl.isEmpty() || !avatar ? QImage() : avatar(member.avatarUrl);
    if (!picture.isNull()) {
      // The clip and opacity are undone before the pill is drawn; otherwise the pill would be cut
      // to the circle.
      painter.save();
      QPainterPath circle;
      circle.addEllipse(avatarSquare);
      painter.setClipPath(circle, Qt::IntersectClip);
      painter.setOpacity(member.speaking ? 1.0 : a.silentAvatar / 255.0);
      painter.drawImage(avatarSquare, picture);
      painter.restore();
    } else {
      painter.setPen(Qt::NoPen);
      painter.setBrush(member.speaking ? QColor::fromRgba(kSpeakingInitialFill)
                                       : withAlpha(kSilentInitialFill, a.silentAvatar));
      painter.drawEllipse(avatarSquare);
      painter.setFont(initialFont);
      painter.setPen(member.speaking ? QColor::fromRgba(kSpeakingInitial)
                                     : withAlpha(kSilentInitial, a.silentText));
      painter.drawText(avatarSquare, Qt::AlignCenter, QString(overlayInitial(member.name)));
    }

    const QString label = overlayLabel(member);
    const double pillWidth =
        overlayPillWidth(nameMetrics.horizontalAdvance(label), m, size.width());
    // The pill starts 4 pixels right of the avatar, whose side k is the metrics' diameter.
    const double pillLeft = k + 4;
    const double pillTop = cy - m.pillHeight / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(member.speaking ? withAlpha(kSpeakingPill, a.speakingPill)
                                     : withAlpha(kSilentPill, a.silentPill));
    // Corner radii of half the height give the pill round ends.
    painter.drawRoundedRect(QRectF(pillLeft, pillTop, pillWidth, m.pillHeight), m.pillHeight / 2,
                            m.pillHeight / 2);

    const QRectF textBox(pillLeft + m.pillPadding, pillTop, pillWidth - 2 * m.pillPadding,
                         m.pillHeight);
    QColor textColour =
        member.speaking ? QColor::fromRgba(kSpeakingName) : withAlpha(kSilentName, a.silentText);
    // A muted name takes the muted colour even while the member speaks.
    if (member.muted) textColour = withAlpha(kMutedName, a.mutedText);
    painter.setFont(nameFont);
    painter.setPen(textColour);
    // Elided at the right so that a long name stays inside its pill.
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     nameMetrics.elidedText(label, Qt::ElideRight, textBox.width()));
  }
  painter.restore();
}

}  // namespace qorvel::host::overlay
