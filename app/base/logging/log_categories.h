#pragma once

#include <QLoggingCategory>

// The application's logging areas, so QT_LOGGING_RULES can turn each on and off
// ("qorvel.voice.debug=true"). A new area is added here, nowhere else.
Q_DECLARE_LOGGING_CATEGORY(lcApi)        // qorvel.api
Q_DECLARE_LOGGING_CATEGORY(lcAuth)       // qorvel.auth
Q_DECLARE_LOGGING_CATEGORY(lcChat)       // qorvel.chat
Q_DECLARE_LOGGING_CATEGORY(lcConfig)     // qorvel.config
Q_DECLARE_LOGGING_CATEGORY(lcErrors)     // qorvel.errors
Q_DECLARE_LOGGING_CATEGORY(lcImages)     // qorvel.images
Q_DECLARE_LOGGING_CATEGORY(lcNative)     // qorvel.native
Q_DECLARE_LOGGING_CATEGORY(lcPresence)   // qorvel.presence
Q_DECLARE_LOGGING_CATEGORY(lcRealtime)   // qorvel.realtime
Q_DECLARE_LOGGING_CATEGORY(lcShell)      // qorvel.shell
Q_DECLARE_LOGGING_CATEGORY(lcVoice)      // qorvel.voice
Q_DECLARE_LOGGING_CATEGORY(lcWorkspace)  // qorvel.workspace
