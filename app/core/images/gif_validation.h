#pragma once

#include <QByteArray>

namespace qorvel {

// True when the bytes are a GIF whose every frame decodes within the decode limits.
bool isValidGif(const QByteArray& bytes);

}  // namespace qorvel
