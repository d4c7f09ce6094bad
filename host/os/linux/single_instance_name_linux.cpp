#include "host/os/single_instance_name.h"

#include <QDir>

#include <unistd.h>

namespace qorvel::host {

QString singleInstanceServerName() {
  // The session's runtime folder is the user's alone and goes with the session; without one,
  // the temporary folder, with the user's id in the name so users don't meet.
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
    return QDir(runtime).filePath(QLatin1String(kSingleInstanceName));
  return QDir(QDir::tempPath())
      .filePath(QLatin1String(kSingleInstanceName) + QLatin1Char('-') + QString::number(getuid()));
}

}  // namespace qorvel::host
