#pragma once

#include <QString>

#include <mutex>
#include <optional>

namespace qorvel {

// What the logs folder is chosen from; read from the environment at first use.
struct LogsFolderSource {
  QString xdgDataHome;
  QString home;
  QString programDir;

  static LogsFolderSource fromEnvironment();
};

// The folder the logs go to: $XDG_DATA_HOME/Qorvel/logs (when set and absolute),
// else ~/.local/share/Qorvel/logs, else "logs" beside the program when there is
// no home folder at all.
QString chooseLogsFolder(const LogsFolderSource& source);

// The logs folder of one run: chosen and created on first use, then kept.
// A folder that could not be created is not kept, so a later write tries again.
class LogsFolder {
 public:
  explicit LogsFolder(LogsFolderSource source) : source_(std::move(source)) {}

  // The folder's path, or nothing when it does not exist and cannot be created.
  std::optional<QString> ensure();
  // The path it would use (also when creating it fails), for reports.
  QString chosenPath() const { return chooseLogsFolder(source_); }

 private:
  LogsFolderSource source_;
  std::optional<QString> kept_;
  std::mutex mutex_;
};

// The application's logs folder, shared with the host.
LogsFolder& appLogsFolder();

}  // namespace qorvel
