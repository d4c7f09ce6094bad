#pragma once

#include <QByteArray>
#include <QSize>

#include <optional>

namespace qorvel {

// The size an image gets when bounded by maxDimension: the longer side (the
// width when both are equal) becomes maxDimension, the other keeps the aspect
// ratio. An image within the bound keeps its size.
QSize fitWithin(QSize source, int maxDimension);

// True when the image's header says it is too large to decode safely.
bool exceedsDecodeLimits(const QByteArray& bytes);

// Decodes any readable format, bounds it by maxDimension and encodes JPEG at
// falling quality until it fits the upload limit (the last try is returned
// whatever its size). Nothing when it cannot be decoded or is too large to.
// Safe on any thread.
std::optional<QByteArray> compressStaticImage(const QByteArray& bytes, int maxDimension);

}  // namespace qorvel
