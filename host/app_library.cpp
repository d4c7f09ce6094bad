#include "host/app_library.h"

#include <QCoreApplication>
#include <QDir>

namespace qorvel::host {

QString AppLibrary::defaultPath() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/app"));
}

bool AppLibrary::load(const QString& path) {
  _library.setFileName(path);
  if (!_library.load()) {
    _error = _library.errorString();
    return false;
  }
  _entry = reinterpret_cast<channels::AppEntry>(_library.resolve(channels::kAppEntryName));
  if (!_entry) {
    _error = _library.errorString();
    return false;
  }
  return true;
}

}  // namespace qorvel::host
