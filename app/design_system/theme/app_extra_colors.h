#pragma once

#include <QColor>

namespace qorvel {

// Channel-by-channel interpolation of two colours (t = 0 gives a, 1 gives b).
QColor lerpColor(const QColor& a, const QColor& b, double t);

// The theme's surface shades for the workspace's columns and panels.
struct AppSurfaceColors {
  QColor rail, sidebar, chrome, panel, raised, selected;

  // For animated theme changes; without another set the set itself is the result.
  AppSurfaceColors lerp(const AppSurfaceColors* other, double t) const;
};

// The theme's status colours.
struct AppSemanticColors {
  QColor success, speaking, warning, muted;

  AppSemanticColors lerp(const AppSemanticColors* other, double t) const;
};

}  // namespace qorvel
