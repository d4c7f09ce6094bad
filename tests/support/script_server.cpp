/*
 * Runs the start script of a test server, waits up to timeoutMs, and returns either the port and
 * process id it printed or an error text. The matching stop script gets that process id.
 */
#include "script_server.h"

#include <QProcess>

namespace qorvel::testing {

ScriptStart runStartScript(const QString& script, const QStringList& args,
                           const QProcessEnvironment& env, int timeoutMs) {
  ScriptStart out;
  QProcess process;
  process.setProcessEnvironment(env);
  process.start(script, args);
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    out.error = script + QStringLiteral(" did not finish");
    return out;
  }
  const QString printed = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  if (process.exitCode() != 0) {
    out.error = script + QStringLiteral(" failed: ") +
                QString::fromUtf8(process.readAllStandardError());
    return out;
  }
  // "8080 4242" yields port 8080 and pid 4242. Any other shape, or a number that fails to parse,
  // leaves port 0 or pid 0.
  const QStringList parts = printed.split(QLatin1Char(' '));
  if (parts.size() == 2) {
    out.port = parts[0].toUShort();
    out.pid = parts[1].toLongLong();
  }
  if (out.port == 0 || out.pid <= 0) {
    // Resetting first clears a half-parsed port or pid, so a failed start carries only the error.
    out = ScriptStart{};
    out.error = script + QStringLiteral(" printed: ") + printed;
  }
  return out;
}

void runStopScript(const QString& script, qint64 pid) {
  // A pid of zero or less never starts the stop script.
  if (pid > 0) QProcess::execute(script, {QString::number(pid)});
}

}  // namespace qorvel::testing
