#pragma once

namespace qorvel::host {

// While it lives (around the application object's construction), a window system that can't
// be reached ends the program with one line on standard error and exit code 1, instead of
// Qt's abort (which would leave a crash report). The platform's own warnings of that moment
// are held back and let through when the start succeeds.
class WindowSystemStart {
 public:
  WindowSystemStart();
  ~WindowSystemStart();
  WindowSystemStart(const WindowSystemStart&) = delete;
  WindowSystemStart& operator=(const WindowSystemStart&) = delete;
};

}  // namespace qorvel::host
