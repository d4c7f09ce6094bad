#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>

namespace qorvel::host {

inline const QString kHostLogFileName = QStringLiteral("app.log");
inline const QString kWriteProbeFileName = QStringLiteral(".qorvel_write_test");

// Where the host looks for its logs folder, in this order.
struct HostLogsLocation {
  QString dataHome;    // the user's data folder: "Qorvel/logs" inside it
  QString programDir;  // "logs" beside the program, when the first can't be used

  // The user's data folder of this system ($XDG_DATA_HOME, else ~/.local/share).
  static HostLogsLocation standard(const QString& programDir);
};

// A file can be created in the folder. The probe file is removed again at once.
bool isDirectoryWritable(const QString& folder);

// The host's event log: one line per event, "<local time> <event>", appended to "app.log"
// of the logs folder, which the application's own lines share. The file is opened and closed
// for each line and never held open. Any thread may log; one mutex keeps every line whole.
class HostLog {
 public:
  explicit HostLog(HostLogsLocation location) : location_(std::move(location)) {}
  HostLog(const HostLog&) = delete;
  HostLog& operator=(const HostLog&) = delete;

  // True when a logs folder is known. Found once, then kept for the life of the process;
  // while none works, every call looks again.
  bool ensureLogsDirectory();
  // The folder found, empty until then.
  QString logsDirectory() const;
  // The same as a NUL-terminated path in the file system's encoding, null until found. Set once
  // and never freed, so a crash handler may read it without a lock.
  const char* logsDirectoryNative() const noexcept { return native_.load(); }

  // Seconds east of UTC when the folder was found or the last line written: what a crash
  // handler, which can't ask the time zone, moves the clock by.
  int localTimeOffset() const noexcept { return utcOffset_.load(); }

  // Appends one line; dropped when no folder works or the file can't be written. Never throws.
  void appendLogLine(const QByteArray& event) noexcept;

 private:
  bool ensureLocked();

  const HostLogsLocation location_;
  mutable std::mutex mutex_;
  QString directory_;
  QByteArray nativeStorage_;
  std::atomic<const char*> native_{nullptr};
  std::atomic<int> utcOffset_{0};
};

// The process's host log, over the standard location and the program's folder.
HostLog& hostLog();

// Logs one event (a key in snake_case and key=value fields) in the host log; null is ignored.
void appendLogLine(const char* event);

}  // namespace qorvel::host
