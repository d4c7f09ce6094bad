#pragma once

namespace qorvel::host {

// The main window's title-bar colours.
class TitleBar {
 public:
  virtual ~TitleBar() = default;
  // Kept and applied (now, or when the window is made); false when the window system takes
  // no theme for the title bar, so that the channel can say so.
  virtual bool setTitleBarTheme(bool dark) = 0;
};

}  // namespace qorvel::host
