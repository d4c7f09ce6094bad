/*
 * Installs, once, the process's three error hooks: the uncaught-error sink, a Qt message handler
 * and a terminate handler. Each hook writes an entry to the error log. The Qt handler and
 * terminate handler that were there before are kept and called after the entry is written, so the
 * existing console output and termination behaviour stay. Installation first writes the start-up
 * line to the app log, and a failure there only warns.
 */
#include "base/logging/crash_logging.h"
#include "base/logging/log_categories.h"

#include "base/async/detached.h"
#include "base/logging/error_report.h"
#include "base/logging/log_writer.h"
#include "base/logging/logs_folder.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace qorvel {
namespace {

// Set by installCrashLogging to the handlers it replaced; null when nothing was installed before.
QtMessageHandler previousMessageHandler = nullptr;
std::terminate_handler previousTerminate = nullptr;

void printWithPrevious(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (previousMessageHandler) {
    previousMessageHandler(type, context, message);
  } else {
    // With no earlier handler, prints Qt's own formatted line to standard error.
    std::fputs(qPrintable(qFormatLogMessage(type, context, message) + QLatin1Char('\n')), stderr);
  }
}

QString contextTrace(const QMessageLogContext& context) {
  QString trace;
  if (context.file) {
    trace = QStringLiteral("  at: %1:%2 (%3)\n")
                .arg(QString::fromUtf8(context.file))
                .arg(context.line)
                .arg(QString::fromUtf8(context.function ? context.function : ""));
  }
  // Drops the first three captured frames, so the trace starts nearer the code that logged than at
  // these helpers.
  return trace + currentStackTrace(3);
}

void logToolkitError(const QMessageLogContext& context, const QString& message) {
  appendLog(kErrorLogFileName,
            errorEntry(QLatin1String(kToolkitErrorTag), message, contextTrace(context)));
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  switch (type) {
    case QtCriticalMsg:
      printWithPrevious(type, context, message);
      logToolkitError(context, message);
      break;
    case QtFatalMsg:
      // Qt aborts right after the handlers, so the file comes first.
      logToolkitError(context, message);
      printWithPrevious(type, context, message);
      break;
    default:
      printWithPrevious(type, context, message);
  }
}

void uncaughtSink(std::exception_ptr error, const char* where) {
  const UncaughtDescription d = describeUncaught(error, where);
  appendLog(kErrorLogFileName, errorEntry(QLatin1String(kUncaughtErrorTag), d.message, d.trace));
  // Not handled here: the console still gets the usual report.
  qCWarning(lcErrors, "uncaught error in %s: %s", where ? where : "unknown", qPrintable(d.message));
}

// Logs what ended the process: the active exception's message and type when there is one, then the
// current stack. It then hands over to the earlier terminate handler, and aborts if that handler
// returns.
[[noreturn]] void terminateHandler() {
  QString message = QStringLiteral("no active exception");
  QString trace;
  if (const auto error = std::current_exception()) {
    const UncaughtDescription d = describeUncaught(error, "std::terminate");
    message = d.message;
    trace = d.trace + QLatin1Char('\n');
  }
  appendLog(kErrorLogFileName,
            errorEntry(QLatin1String(kTerminateTag), message, trace + currentStackTrace(2)));
  if (previousTerminate) previousTerminate();
  std::abort();
}

}  // namespace

bool writeInstallLine(LogsFolder& folder, LogWriter& writer) {
  const auto dir = folder.ensure();
  if (!dir) return false;
  return writer.append(kAppLogFileName,
                       QLatin1String(kInstallLineKey) + QStringLiteral(" dir=") + *dir);
}

void installCrashLogging() {
  // A second call returns at once, so the previous handlers saved below are never overwritten with
  // this file's own.
  static bool installed = false;
  if (installed) return;
  installed = true;

  if (!writeInstallLine(appLogsFolder(), appLogWriter())) {
    qCWarning(lcErrors, "cannot create the logs folder %s; going on without it",
              qPrintable(appLogsFolder().chosenPath()));
  }
  setUncaughtErrorSink(&uncaughtSink);
  previousMessageHandler = qInstallMessageHandler(&messageHandler);
  previousTerminate = std::set_terminate(&terminateHandler);
}

}  // namespace qorvel
