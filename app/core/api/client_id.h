#pragma once

#include <QString>

namespace qorvel {

// A new random version-4 UUID in lower-case 8-4-4-4-12 form, drawn from the
// system's secure random source.
QString generateClientId();

}  // namespace qorvel
