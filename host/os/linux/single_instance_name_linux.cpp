#include "host/os/single_instance_name.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace qorvel::host {
namespace {

// A folder for the lock and the socket that no other user can have made or entered: made
// 0700 when missing, and used only when it is a real folder (no link) of this user's, whose
// access for others is then taken away.
bool privateFolder(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  ::mkdir(native.constData(), 0700);
  struct stat info {};
  if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
      info.st_uid != ::getuid())
    return false;
  return (info.st_mode & 077) == 0 || ::chmod(native.constData(), 0700) == 0;
}

}  // namespace

QString singleInstanceServerName() {
  // The session's runtime folder is the user's alone and goes with the session.
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
    return QDir(runtime).filePath(QLatin1String(kSingleInstanceName));
  // Without one, a folder of the user's own in the temporary folder; when another user holds
  // that name, one in the user's cache folder.
  const QString uid = QString::number(::getuid());
  const QString temporary = QDir(QDir::tempPath()).filePath(QStringLiteral("qorvel-") + uid);
  if (privateFolder(temporary)) return QDir(temporary).filePath(QLatin1String(kSingleInstanceName));
  QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
  if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
    cache = QDir::home().filePath(QStringLiteral(".cache"));
  QDir().mkpath(cache);
  const QString own = QDir(cache).filePath(QStringLiteral("qorvel-run"));
  if (privateFolder(own)) return QDir(own).filePath(QLatin1String(kSingleInstanceName));
  return {};  // nowhere safe: the claim fails and the start ends with code 1
}

}  // namespace qorvel::host
