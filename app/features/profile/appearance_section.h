/*
 * Declares the appearance section. Its accessors expose each control, so their values can be read
 * or driven from outside. `render` sets all of them from the theme-mode and preferences providers.
 * The overlay size, position and opacity controls live inside the `overlayControls` container,
 * which is hidden as a group while the overlay is off.
 */
#pragma once

#include "features/profile/settings_section.h"

class QComboBox;
class QLabel;

namespace qorvel {

class SegmentedChoice;
class SliderRow;
class SwitchRow;

// "外观": the theme, hiding to the tray, activity sharing and the in-game voice overlay.
class AppearanceSection : public SettingsSection {
  Q_OBJECT

 public:
  explicit AppearanceSection(SettingsContext& context, QWidget* parent = nullptr);
  void render() override;

  QLabel* themeSubtitle() const { return themeSubtitle_; }
  SegmentedChoice* themeChoice() const { return theme_; }
  SwitchRow* trayRow() const { return tray_; }
  SwitchRow* activityRow() const { return activity_; }
  SwitchRow* overlayRow() const { return overlay_; }
  QWidget* overlayControls() const { return overlayControls_; }
  SegmentedChoice* overlaySize() const { return size_; }
  QComboBox* overlayPosition() const { return position_; }
  SliderRow* overlayOpacity() const { return opacity_; }

 private:
  // The subtitle names the current theme mode. `render` rewrites it each time.
  QLabel* themeSubtitle_;
  SegmentedChoice* theme_;
  SwitchRow* tray_;
  SwitchRow* activity_;
  SwitchRow* overlay_;
  QWidget* overlayControls_;
  SegmentedChoice* size_;
  QComboBox* position_;
  SliderRow* opacity_;
};

}  // namespace qorvel
