#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace qorvel::images {

// A PNG file (or resource) as a QImage in Format_ARGB32, or a null image when it
// can't be read. Decoded with libpng, which Qt GUI loads anyway: QImage and
// QImageReader instantiate every image-format plug-in (and the codec libraries
// behind them) to ask whether it reads the file, even when the format is given.
QImage readPngImage(const QString& path);

// The size a PNG file declares in its header, or an empty size when it is no PNG; the
// pixels are not decoded, so a file damaged past its header still gives its size.
QSize readPngSize(const QString& path);

}  // namespace qorvel::images
