#pragma once

#include <QColor>

class QWidget;

namespace qorvel {

class AppTheme;

// The theme a widget is drawn in: the dark theme when its palette is dark.
const AppTheme& elementTheme(const QWidget* widget);

// The theme colours the shared elements paint with, resolved for one widget.
struct ElementColors {
  bool dark = false;
  QColor primary;
  QColor onPrimary;
  QColor primaryContainer;
  QColor onPrimaryContainer;
  QColor error;
  QColor onError;
  QColor surface;
  QColor onSurface;
  QColor onSurfaceVariant;
  QColor surfaceContainerHigh;
  QColor surfaceContainerHighest;
  QColor outline;
  QColor line;  // card borders, dividers, unfocused field borders
  QColor inverseSurface;
  QColor onInverseSurface;
  QColor panel;  // cards and dialogs
  QColor filledButton;
  QColor onFilledButton;
  QColor scrim;
};

ElementColors elementColors(const QWidget* widget);

}  // namespace qorvel
