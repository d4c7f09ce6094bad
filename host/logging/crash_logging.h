#pragma once

#include <QByteArray>

namespace qorvel::host {

class HostLog;

// "crash_logging_installed logs_chars=<length of the folder's path>", or
// "crash_logging_installed logs_unavailable" when no logs folder works.
QByteArray installLine(HostLog& log);

// The first thing the program does: finds the logs folder, installs the crash handlers (a
// report per crash into that folder) and writes the install line.
void installCrashLogging();

}  // namespace qorvel::host
