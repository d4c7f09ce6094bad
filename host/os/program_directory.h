#pragma once

#include <QString>

namespace qorvel::host {

// The folder of the running program, known before the application object exists (crash
// logging is installed first); "." when the system can't say.
QString programDirectory();

}  // namespace qorvel::host
