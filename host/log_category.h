#pragma once

#include <QLoggingCategory>

// The host program's diagnostics; its event lines go through HostEventLog.
Q_DECLARE_LOGGING_CATEGORY(lcHost)  // qorvel.host
