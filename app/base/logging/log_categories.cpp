#include "base/logging/log_categories.h"

// Defines the categories the header declares. The string given to each is the name Qt's logging
// rules match, so it must stay in step with the header's note.
Q_LOGGING_CATEGORY(lcApi, "qorvel.api")
Q_LOGGING_CATEGORY(lcAuth, "qorvel.auth")
Q_LOGGING_CATEGORY(lcChat, "qorvel.chat")
Q_LOGGING_CATEGORY(lcConfig, "qorvel.config")
Q_LOGGING_CATEGORY(lcErrors, "qorvel.errors")
Q_LOGGING_CATEGORY(lcImages, "qorvel.images")
Q_LOGGING_CATEGORY(lcNative, "qorvel.native")
Q_LOGGING_CATEGORY(lcPresence, "qorvel.presence")
Q_LOGGING_CATEGORY(lcRealtime, "qorvel.realtime")
Q_LOGGING_CATEGORY(lcShell, "qorvel.shell")
Q_LOGGING_CATEGORY(lcVoice, "qorvel.voice")
Q_LOGGING_CATEGORY(lcWorkspace, "qorvel.workspace")
