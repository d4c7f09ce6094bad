#pragma once

#include <QImage>
#include <QString>

namespace qorvel::images {

// A PNG file (or resource) as a QImage in Format_ARGB32, or a null image when it
// can't be read. Decoded with libpng, which Qt GUI loads anyway: QImage and
// QImageReader instantiate every image-format plug-in (and the codec libraries
// behind them) to ask whether it reads the file, even when the format is given.
QImage readPngImage(const QString& path);

}  // namespace qorvel::images
