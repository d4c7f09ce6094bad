#pragma once

#include <QString>

namespace qorvel {

// The version without its build suffix: the text before the first "+" ("1.0.6+16" -> "1.0.6").
QString versionWithoutBuild(const QString& version);

// Negative when a is older than b, 0 when equal, positive when newer. Each text is cut at its
// first "+", stripped of everything but digits and dots and read as major.minor.patch; a
// missing, empty or unreadable (also too large) number counts as 0, a fourth one is ignored.
int compareSemver(const QString& a, const QString& b);

}  // namespace qorvel
