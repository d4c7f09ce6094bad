/*
 * Loads the application library from the given path and resolves its entry point. If either step
 * fails, it keeps the loader's error text, which errorString() then reports.
 */
#include "host/app_library.h"

#include <QCoreApplication>
#include <QDir>

namespace qorvel::host {

// The library is looked up beside the running executable, not in the current working directory.
QString AppLibrary::defaultPath() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/app"));
}

bool AppLibrary::load(const QString& path) {
  library_.setFileName(path);
  if (!library_.load()) {
    error_ = library_.errorString();
    return false;
  }
  entry_ = reinterpret_cast<channels::AppEntry>(library_.resolve(channels::kAppEntryName));
  if (!entry_) {
    error_ = library_.errorString();
    return false;
  }
  return true;
}

}  // namespace qorvel::host
