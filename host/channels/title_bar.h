#pragma once

namespace qorvel::host {

// The main window's title-bar colours (best effort where the system has none).
class TitleBar {
 public:
  virtual ~TitleBar() = default;
  virtual void setTitleBarTheme(bool dark) = 0;
};

}  // namespace qorvel::host
