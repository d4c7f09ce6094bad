/*
 * Pure functions that turn the overlay's settings into sizes, places, alpha levels and decisions,
 * holding no state beyond a fixed list of shell class names. Every size derives from
 * overlayMetrics(scale). nearestMonitor picks the focused window's monitor, overlayShouldShow
 * decides whether to show on it, and overlayGeometry places the window there; the painter draws
 * with the metrics, alphas, initial and label.
 */
#include "host/overlay/voice_overlay_layout.h"

#include <QStringList>

#include <algorithm>

namespace qorvel::host::overlay {

namespace {

// Edges of a window that still count as covering its monitor.
constexpr int kFullScreenSlack = 6;

// Shell surfaces that take the focus without being programs of their own (the desktop, the
// taskbars, the start menu), by window class, compared without regard to case.
const QStringList& shellClassNames() {
  static const QStringList names{
      QStringLiteral("Progman"),        QStringLiteral("WorkerW"),
      QStringLiteral("Shell_TrayWnd"),  QStringLiteral("Shell_SecondaryTrayWnd"),
      QStringLiteral("DV2ControlHost"), QStringLiteral("Windows.UI.Core.CoreWindow"),
  };
  return names;
}

// Scales k so that an opacity of 0.4 gives exactly k, then clamps and truncates: silentPill at
// opacity 1.0 is 78 / 0.4 = 195, lowered to 180; at 0.1 it is 19.5, raised to 20.
int alphaLevel(double opacity, int k, int low, int high) {
  return static_cast<int>(std::clamp(opacity * k / 0.4, double(low), double(high)));
}

// True when each of the window's edges lies within kFullScreenSlack pixels of the monitor's edge
// or beyond it: a window from (3, 3) sized 1914x1074 covers a 1920x1080 monitor at the origin.
bool coversMonitor(const QRect& window, const QRect& monitor) {
  return window.x() <= monitor.x() + kFullScreenSlack &&
         window.y() <= monitor.y() + kFullScreenSlack &&
         window.x() + window.width() >= monitor.x() + monitor.width() - kFullScreenSlack &&
         window.y() + window.height() >= monitor.y() + monitor.height() - kFullScreenSlack;
}

}  // namespace

int roundHalfUp(double v) {
  return static_cast<int>(v + 0.5);
}

OverlayMetrics overlayMetrics(double scale) {
  OverlayMetrics m;
  // Each size has a floor so that small scales stay legible: at scale 0.5 the width of 140 becomes
  // 160, the row of 20 becomes 22 and the avatar of 15 becomes 16.
  m.width = std::max(160, roundHalfUp(280 * scale));
  m.rowHeight = std::max(22, roundHalfUp(40 * scale));
  m.padding = std::max(2, roundHalfUp(6 * scale));
  m.margin = std::max(4, roundHalfUp(28 * scale));
  m.avatar = std::max(16, roundHalfUp(30 * scale));
  m.nameFontPx = std::max(12.0, 14 * scale);
  m.initialFontPx = std::max(10.0, 12 * scale);
  m.pillHeight = std::max(20.0, 24 * scale);
  m.pillPadding = std::max(8.0, 11 * scale);
  return m;
}

QSize overlaySize(double scale, int members) {
  const OverlayMetrics m = overlayMetrics(scale);
  // Three members at scale 1 give 280 by 2 * 6 + 40 * 3 = 132; zero members still get one row.
  return {m.width, 2 * m.padding + m.rowHeight * std::max(1, members)};
}

QRect overlayGeometry(const QRect& monitor, double scale, const QString& position, int members) {
  const OverlayMetrics m = overlayMetrics(scale);
  const QSize size = overlaySize(scale, members);
  const int w = size.width();
  const int h = size.height();
  const int left = monitor.x();
  const int top = monitor.y();
  const int right = monitor.x() + monitor.width();
  const int bottom = monitor.y() + monitor.height();

  // Positions are matched case-sensitively. One starting with "right" hugs the right edge and any
  // other the left; "Top" or "Bottom" anywhere in it sets the row, otherwise the window is
  // centred. For "rightTop" on a 1920x1080 monitor at scale 1: x = 1920 - 28 - 280 = 1612, y = 28.
  int x = position.startsWith(QLatin1String("right")) ? right - m.margin - w : left + m.margin;
  int y = top + std::max(0, (monitor.height() - h) / 2);
  if (position.contains(QLatin1String("Top"))) {
    y = top + m.margin;
  } else if (position.contains(QLatin1String("Bottom"))) {
    y = bottom - h - m.margin;
  }
  // Keeps the window inside the monitor; a window taller or wider than the monitor keeps its top
  // or left edge on the monitor's.
  x = std::max(left, std::min(right - w, x));
  y = std::max(top, std::min(bottom - h, y));
  return {x, y, w, h};
}

double overlayRowCenter(const OverlayMetrics& metrics, int row) {
  return metrics.padding + row * metrics.rowHeight + metrics.rowHeight / 2.0;
}

double overlayPillWidth(double textWidth, const OverlayMetrics& metrics, int windowWidth) {
  const double wanted = std::max(36.0, textWidth + 2 * metrics.pillPadding);
  return std::min(wanted, double(windowWidth - metrics.avatar - 10));
}

OverlayAlphas overlayAlphas(double opacity) {
  OverlayAlphas a;
  a.silentPill = alphaLevel(opacity, 78, 20, 180);
  a.speakingPill = alphaLevel(opacity, 155, 60, 230);
  a.silentAvatar = alphaLevel(opacity, 110, 30, 180);
  a.silentText = alphaLevel(opacity, 150, 60, 220);
  a.mutedText = static_cast<int>(0.75 * a.silentText);
  return a;
}

QChar overlayInitial(const QString& name) {
  // Skips leading spaces and opening parentheses, so "  (Bob)" gives 'B'. A name made only of
  // those characters falls back to its first character, and an empty name gives a null QChar.
  for (const QChar c : name) {
    if (c != QLatin1Char(' ') && c != QLatin1Char('(')) return c;
  }
  return name.isEmpty() ? QChar() : name.front();
}

QString overlayLabel(const OverlayMember& member) {
  return member.muted ? member.name + QStringLiteral(" ·静音") : member.name;
}

QRect nearestMonitor(const QList<QRect>& monitors, const QRect& window) {
  QRect best;
  qint64 bestArea = 0;
  for (const QRect& monitor : monitors) {
    const QRect overlap = monitor.intersected(window);
    const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
    if (area > bestArea) {
      best = monitor;
      bestArea = area;
    }
  }
  // The fallback is reached only when no monitor overlaps the window. Ties in either pass keep the
  // earlier monitor, as only a strictly better one replaces the best.
  if (!best.isNull() || monitors.isEmpty()) return best;
  // Off every monitor: the one closest to the window's centre.
  const QPoint centre = window.center();
  qint64 bestDistance = -1;
  for (const QRect& monitor : monitors) {
    const qint64 dx = std::max({monitor.left() - centre.x(), 0, centre.x() - monitor.right()});
    const qint64 dy = std::max({monitor.top() - centre.y(), 0, centre.y() - monitor.bottom()});
    const qint64 distance = dx * dx + dy * dy;
    if (bestDistance < 0 || distance < bestDistance) {
      best = monitor;
      bestDistance = distance;
    }
  }
  return best;
}

bool overlaySessionShows(const VoiceOverlayState& state) {
  return state.enabled && state.active && !state.members.isEmpty();
}

bool overlayShouldShow(const VoiceOverlayState& state,
                       const std::optional<ForegroundWindow>& foreground, const QRect& monitor,
                       qint64 ownProcessId, const QList<quint64>& ownWindows) {
  if (!overlaySessionShows(state)) return false;
  if (!foreground || ownWindows.contains(foreground->id)) return false;
  if (foreground->shellSurface ||
      shellClassNames().contains(foreground->className, Qt::CaseInsensitive))
    return false;
  // An unknown process counts as another program.
  if (foreground->processId != 0 && foreground->processId == ownProcessId) return false;
  if (!foreground->visible || foreground->minimised) return false;
  // The focused window must fill its own monitor; with no frame or no monitor found, the overlay
  // stays hidden.
  if (!foreground->frame || monitor.isEmpty() || !coversMonitor(*foreground->frame, monitor))
    return false;
  // A maximised or resizable window with a title bar is an ordinary application window.
  return !(foreground->captioned && (foreground->sizingBorder || foreground->maximised));
}

}  // namespace qorvel::host::overlay
