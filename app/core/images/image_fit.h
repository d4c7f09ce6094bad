#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace qorvel {

// Decodes `bytes` and scales the picture to cover `target` (device pixels),
// cropping the overflow around the centre. A null image when it cannot be decoded.
// Runs on worker threads: touches nothing but its arguments.
QImage decodeToCover(const QByteArray& bytes, QSize target);

// Decodes `bytes` scaled down to fit inside `bounds` (device pixels) without cropping;
// a smaller picture keeps its size. A null image when it cannot be decoded.
QImage decodeToFit(const QByteArray& bytes, QSize bounds);

}  // namespace qorvel
