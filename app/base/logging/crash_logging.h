#pragma once

namespace qorvel {

class LogsFolder;
class LogWriter;

// The fixed words of the error log's entries and of the start-up line.
inline constexpr char kInstallLineKey[] = "app_crash_logging_installed";
inline constexpr char kToolkitErrorTag[] = "toolkit_error";
inline constexpr char kUncaughtErrorTag[] = "uncaught_error";
inline constexpr char kTerminateTag[] = "terminate";

// Writes the start-up line ("<key> dir=<folder>") into "app.log". Returns false
// when the logs folder could not be found or created; start-up goes on regardless.
bool writeInstallLine(LogsFolder& folder, LogWriter& writer);

// Called first at start (before the event loop runs), on the main thread.
// Installs, once per process:
//  - the uncaught-error sink behind detached(...) and guarded(...), which writes
//    the error with its type and place to the error log and still prints it;
//  - a Qt message handler that keeps Qt's own console output and also logs
//    qCritical and qFatal messages with the stack;
//  - a terminate handler that logs what escaped before the process ends.
// The host owns the QApplication, so no notify() override catches exceptions
// escaping event handlers: slot and event-handler bodies that can throw are
// wrapped in guarded(...), coroutines nobody awaits are started with detached(...);
// the terminate handler is only the last resort for code that forgot to.
void installCrashLogging();

}  // namespace qorvel
