/*
 * Picks the logs folder from a snapshot of XDG_DATA_HOME, HOME and the program's directory, and
 * creates it once per run. ensure works under a mutex and keeps the absolute path only after the
 * folder exists, then returns the kept path without touching the disk again. A failed creation
 * keeps nothing, so the next call tries again.
 */
#include "base/logging/logs_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qorvel {

LogsFolderSource LogsFolderSource::fromEnvironment() {
  QString programDir;
  if (QCoreApplication::instance()) programDir = QCoreApplication::applicationDirPath();
  // No application object, or an empty directory from it, falls back to the working directory.
  if (programDir.isEmpty()) programDir = QDir::currentPath();
  return {qEnvironmentVariable("XDG_DATA_HOME"), qEnvironmentVariable("HOME"), programDir};
}

QString chooseLogsFolder(const LogsFolderSource& source) {
  const auto inside = [](const QString& base) {
    return QDir::cleanPath(base + QStringLiteral("/Qorvel/logs"));
  };
  // Relative XDG paths are invalid by the XDG rules and ignored.
  if (!source.xdgDataHome.isEmpty() && QDir::isAbsolutePath(source.xdgDataHome))
    return inside(source.xdgDataHome);
  if (!source.home.isEmpty()) return inside(source.home + QStringLiteral("/.local/share"));
  return QDir::cleanPath(source.programDir + QStringLiteral("/logs"));
}

std::optional<QString> LogsFolder::ensure() {
  std::lock_guard lock(mutex_);
  if (kept_) return kept_;
  const QString path = chooseLogsFolder(source_);
  // Read before mkpath so that only a folder this call created gets owner-only permissions; an
  // existing folder keeps its mode.
  const bool existed = QFileInfo(path).isDir();
  if (!QDir().mkpath(path) || !QFileInfo(path).isDir()) return std::nullopt;
  // The logs are the user's own: nobody else reads them.
  if (!existed) QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  kept_ = QFileInfo(path).absoluteFilePath();
  return kept_;
}

LogsFolder& appLogsFolder() {
  static LogsFolder folder(LogsFolderSource::fromEnvironment());
  return folder;
}

}  // namespace qorvel
