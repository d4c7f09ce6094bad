#include "host/program_icon.h"

#include "platform/images/png_image.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>

namespace qorvel::host {

QString programIconPath() {
  return QDir(QCoreApplication::applicationDirPath())
      .filePath(QStringLiteral("assets/branding/qorvel-icon-rounded-256.png"));
}

QIcon loadProgramIcon(const QString& path) {
  const QImage image = images::readPngImage(path);
  if (image.isNull()) return {};
  return QIcon(QPixmap::fromImage(image));
}

}  // namespace qorvel::host
