#pragma once

#include <QString>

namespace qorvel::host {

inline constexpr char kSingleInstanceName[] = "Qorvel_Zandrel_SingleInstance";

// Where the program's instances of one user session meet: the local server's name, which
// also names its lock. Read from the environment, so a test or a script gives a run its own.
// Empty when no folder of the user's own can be had.
QString singleInstanceServerName();

}  // namespace qorvel::host
