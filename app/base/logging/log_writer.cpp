#include "base/logging/log_writer.h"

#include "base/logging/log_line.h"
#include "base/logging/logs_folder.h"

#include <QDateTime>
#include <QFile>

#include <mutex>

namespace qorvel {

bool LogWriter::append(const QString& fileName, const QString& text) noexcept {
  // The message handler logs through here; a Qt warning raised while writing
  // must not come back in.
  thread_local bool writing = false;
  if (writing) return false;
  writing = true;
  bool ok = false;
  try {
    if (const auto dir = folder_.ensure()) {
      const QByteArray line = formatLogLine(QDateTime::currentDateTime(), text);
      static std::mutex fileMutex;
      std::lock_guard lock(fileMutex);
      QFile file(*dir + QLatin1Char('/') + fileName);
      // A new file is the user's alone.
      if (file.open(QIODevice::WriteOnly | QIODevice::Append,
                    QFile::ReadOwner | QFile::WriteOwner)) {
        ok = file.write(line) == line.size() && file.flush();
      }
    }
  } catch (...) {
    ok = false;
  }
  writing = false;
  return ok;
}

LogWriter& appLogWriter() {
  static LogWriter writer(appLogsFolder());
  return writer;
}

}  // namespace qorvel
