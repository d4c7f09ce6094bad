#pragma once

#include "host/channels/voice_overlay_view.h"
#include "host/os/foreground_window.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// The overlay's sizes, placement, transparency and visibility, apart from any window.
namespace qorvel::host::overlay {

// v + 0.5 truncated toward zero, as every overlay size is rounded.
int roundHalfUp(double v);

struct OverlayMetrics {
  int width = 0;      // of the window
  int rowHeight = 0;  // one member
  int padding = 0;    // above the first row and below the last
  int margin = 0;     // from the monitor's edges
  int avatar = 0;     // diameter
  double nameFontPx = 0;
  double initialFontPx = 0;
  double pillHeight = 0;
  double pillPadding = 0;  // between the pill's ends and its text
};

OverlayMetrics overlayMetrics(double scale);

// The window for `members` rows (at least room for one).
QSize overlaySize(double scale, int members);

// Where the window stands on `monitor` (its full rectangle) for a position such as "rightTop".
QRect overlayGeometry(const QRect& monitor, double scale, const QString& position, int members);

// The centre line of row `row`, from the window's top.
double overlayRowCenter(const OverlayMetrics& metrics, int row);

// The pill around a label `textWidth` wide, in a window `windowWidth` wide.
double overlayPillWidth(double textWidth, const OverlayMetrics& metrics, int windowWidth);

// Alpha levels (0 to 255) that follow the overlay's opacity.
struct OverlayAlphas {
  int silentPill = 0;
  int speakingPill = 0;
  int silentAvatar = 0;  // picture and initial circle of a silent member
  int silentText = 0;    // initial letter and name of a silent member
  int mutedText = 0;     // name of a muted member, speaking or not
};

OverlayAlphas overlayAlphas(double opacity);

// The letter shown in place of a missing picture.
QChar overlayInitial(const QString& name);

// The name as its label shows it, with the muted mark.
QString overlayLabel(const OverlayMember& member);

// The monitor a window belongs to: the one it overlaps most, else the nearest; an empty
// rectangle when there are no monitors.
QRect nearestMonitor(const QList<QRect>& monitors, const QRect& window);

// Whether the session may show the overlay at all: enabled, active and with members.
bool overlaySessionShows(const VoiceOverlayState& state);

// Whether the overlay shows: a session with members, and another program's window filling
// `monitor` (the focused window's own monitor).
bool overlayShouldShow(const VoiceOverlayState& state,
                       const std::optional<ForegroundWindow>& foreground, const QRect& monitor,
                       qint64 ownProcessId, const QList<quint64>& ownWindows);

}  // namespace qorvel::host::overlay
