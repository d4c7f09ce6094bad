#include "host/program_icon.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

namespace qorvel::host {

QString programIconPath() {
  return QDir(QCoreApplication::applicationDirPath())
      .filePath(QStringLiteral("assets/branding/qorvel-icon-rounded-256.png"));
}

QIcon loadProgramIcon(const QString& path) {
  QImageReader reader(path, QByteArrayLiteral("png"));
  reader.setDecideFormatFromContent(false);
  const QImage image = reader.read();
  if (image.isNull()) return {};
  return QIcon(QPixmap::fromImage(image));
}

}  // namespace qorvel::host
