#pragma once

#include <QString>

namespace qorvel {

class LogsFolder;

inline const QString kAppLogFileName = QStringLiteral("app.log");
inline const QString kErrorLogFileName = QStringLiteral("app_errors.log");

// Appends one log line to a file of the logs folder and flushes it. Never
// throws: a missing folder or an unwritable file only makes it return false.
// Safe to call from any thread.
class LogWriter {
 public:
  explicit LogWriter(LogsFolder& folder) : folder_(folder) {}
  bool append(const QString& fileName, const QString& text) noexcept;

 private:
  LogsFolder& folder_;
};

// The application's writer over its logs folder.
LogWriter& appLogWriter();

// Appends to a file of the application's logs folder.
inline bool appendLog(const QString& fileName, const QString& text) noexcept {
  return appLogWriter().append(fileName, text);
}

}  // namespace qorvel
