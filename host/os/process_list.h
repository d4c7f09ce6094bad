#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace qorvel::host {

// The executable file names of the running processes, in process id order;
// none when the process list cannot be read. procRoot is for tests.
std::optional<QStringList> runningProcessFileNames(
    const QString& procRoot = QStringLiteral("/proc"));

}  // namespace qorvel::host
