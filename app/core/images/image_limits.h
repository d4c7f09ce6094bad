#pragma once

#include <QtGlobal>

namespace qorvel {

// Largest upload the server takes: 5 MB.
inline constexpr qint64 kMaxUploadBytes = 5'242'880;
// Larger source files are refused before they are read.
inline constexpr qint64 kMaxSourceFileBytes = 64ll * 1024 * 1024;
// Larger images are refused before they are decoded (about 200 MB as 32-bit pixels).
inline constexpr qint64 kMaxSourcePixels = 50'000'000;

}  // namespace qorvel
