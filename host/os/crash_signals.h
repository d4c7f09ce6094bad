#pragma once

namespace qorvel::host {

class HostLog;

// When the process crashes (a bad memory access, an illegal instruction, an arithmetic fault,
// an abort), writes a report "crash-<local time>.txt" into the log's folder, then lets the
// crash end the process as it would have. A pure virtual call logs "pure_virtual_call" and
// aborts, so a report follows. Installed once, early, on the main thread; the log outlives
// the process.
void installCrashSignalHandlers(const HostLog& log);

}  // namespace qorvel::host
