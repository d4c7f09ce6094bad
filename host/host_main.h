#pragma once

namespace qorvel::host {

// The host program: application object, main window, the channels the host
// serves, the application library; returns the exit code (0 or 1).
int runHost(int argc, char** argv);

}  // namespace qorvel::host
