#pragma once

#include <QLoggingCategory>

// The media engine: loading, its own log lines, audio devices.
Q_DECLARE_LOGGING_CATEGORY(lcLiveKit)  // qorvel.livekit
