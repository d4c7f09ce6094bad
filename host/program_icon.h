#pragma once

#include <QIcon>
#include <QString>

namespace qorvel::host {

// The brand icon the build places beside the program.
QString programIconPath();

// The window's and the tray's icon, or a null icon when the file is no PNG. Read as PNG
// directly, so no image-format plug-in is loaded for it; only its header is read here.
QIcon loadProgramIcon(const QString& path);

}  // namespace qorvel::host
