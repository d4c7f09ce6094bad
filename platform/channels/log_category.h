#pragma once

#include <QLoggingCategory>

// Messenger and method-call diagnostics.
Q_DECLARE_LOGGING_CATEGORY(lcChannels)  // qorvel.channels
