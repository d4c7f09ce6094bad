#include "host/os/program_directory.h"

#include <QFileInfo>

namespace qorvel::host {

QString programDirectory() {
  const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
  if (program.isEmpty()) return QStringLiteral(".");
  return QFileInfo(program).absolutePath();
}

}  // namespace qorvel::host
