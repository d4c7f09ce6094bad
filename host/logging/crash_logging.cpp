/*
 * Looks up the logs folder before installing the signal handlers so they can use it, then logs the
 * install. The second lookup inside installLine searches again only when the first found no
 * folder.
 */
#include "host/logging/crash_logging.h"

#include "host/logging/host_log.h"
#include "host/os/crash_signals.h"

namespace qorvel::host {

QByteArray installLine(HostLog& log) {
  if (!log.ensureLogsDirectory()) return QByteArrayLiteral("crash_logging_installed logs_unavailable");
  return QByteArrayLiteral("crash_logging_installed logs_chars=") +
         QByteArray::number(log.logsDirectory().size());
}

void installCrashLogging() {
  HostLog& log = hostLog();
  log.ensureLogsDirectory();
  installCrashSignalHandlers(log);
  log.appendLogLine(installLine(log));
}

}  // namespace qorvel::host
