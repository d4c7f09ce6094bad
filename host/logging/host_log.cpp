#include "host/logging/host_log.h"

#include "host/os/program_directory.h"
#include "host/os/text_line_end.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace qorvel::host {
namespace {

constexpr auto kOwnerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// An existing folder counts; a new one is the user's alone.
bool makeFolder(const QString& path) {
  if (QFileInfo(path).isDir()) return true;
  return QDir().mkdir(path, kOwnerOnlyFolder);
}

}  // namespace

HostLogsLocation HostLogsLocation::standard(const QString& programDir) {
  return {QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), programDir};
}

bool isDirectoryWritable(const QString& folder) {
  QFile probe(QDir(folder).filePath(kWriteProbeFileName));
  if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate, QFile::ReadOwner | QFile::WriteOwner))
    return false;
  probe.close();
  probe.remove();
  return true;
}

bool HostLog::ensureLogsDirectory() {
  std::lock_guard lock(mutex_);
  return ensureLocked();
}

QString HostLog::logsDirectory() const {
  std::lock_guard lock(mutex_);
  return directory_;
}

bool HostLog::ensureLocked() {
  if (!directory_.isEmpty()) return true;
  utcOffset_.store(QDateTime::currentDateTime().offsetFromUtc());
  QString found;
  if (!location_.dataHome.isEmpty()) {
    const QString qorvel = QDir::cleanPath(location_.dataHome + QStringLiteral("/Qorvel"));
    const QString logs = qorvel + QStringLiteral("/logs");
    if ((QFileInfo(location_.dataHome).isDir() || QDir().mkpath(location_.dataHome)) &&
        makeFolder(qorvel) && makeFolder(logs) && isDirectoryWritable(logs)) {
      found = logs;
    }
  }
  if (found.isEmpty()) {
    const QString base = location_.programDir.isEmpty() ? QStringLiteral(".") : location_.programDir;
    const QString logs = QDir::cleanPath(base + QStringLiteral("/logs"));
    if (makeFolder(logs) && isDirectoryWritable(logs)) found = logs;
  }
  if (found.isEmpty()) return false;
  directory_ = QFileInfo(found).absoluteFilePath();
  // Published once; the storage stays as long as this log does.
  nativeStorage_ = QFile::encodeName(directory_);
  native_.store(nativeStorage_.constData());
  return true;
}

void HostLog::appendLogLine(const QByteArray& event) noexcept {
  try {
    std::lock_guard lock(mutex_);
    if (!ensureLocked()) return;
    const QDateTime now = QDateTime::currentDateTime();
    utcOffset_.store(now.offsetFromUtc());
    const QByteArray line =
        now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")).toLatin1() + event + kTextLineEnd;
    QFile file(directory_ + QLatin1Char('/') + kHostLogFileName);
    // Appended by one write, so a line never mixes with the application's lines.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                   QFile::ReadOwner | QFile::WriteOwner))
      return;
    file.write(line);
  } catch (...) {
    // A log line is never worth a failure of what logged it.
  }
}

HostLog& hostLog() {
  // Never destroyed: other threads and a crash handler may still log while the process exits.
  static HostLog* const log = new HostLog(HostLogsLocation::standard(programDirectory()));
  return *log;
}

void appendLogLine(const char* event) {
  if (!event) return;
  hostLog().appendLogLine(QByteArray(event));
}

}  // namespace qorvel::host
