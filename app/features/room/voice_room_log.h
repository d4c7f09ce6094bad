#pragma once

#include <QLoggingCategory>

namespace qorvel {

// "qorvel.voice": the voice session. Never log a token, a password or a
// connect address with its token.
Q_DECLARE_LOGGING_CATEGORY(lcVoice)

}  // namespace qorvel
