#pragma once

#include <QString>

#include <functional>

namespace qorvel::host {

// Writes one event line (an event key and key=value fields) to the host log.
using HostEventLog = std::function<void(const QString& line)>;

}  // namespace qorvel::host
