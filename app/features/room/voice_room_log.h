#pragma once

#include <QLoggingCategory>
#include <QString>

#include <exception>

namespace qorvel {

// "qorvel.voice": the voice session. Never log a token, a password or a
// connect address with its token.
Q_DECLARE_LOGGING_CATEGORY(lcVoice)

// What a device or track failure says for the log: the user sees only the generic text, so the
// log keeps the media layer's own reason. Not for connect failures (their text may carry the
// address).
QString deviceFailureDetail(const std::exception_ptr& error);

}  // namespace qorvel
