#pragma once

#include <QLoggingCategory>
#include <QString>

#include <exception>

namespace qorvel {

// "qorvel.voice": the voice session. Never log a token, a password or a
// connect address with its token.
Q_DECLARE_LOGGING_CATEGORY(lcVoice)

// What a device, track or capture failure says: the media layer's own reason (empty for none).
// Where the user sees only a generic text, the log keeps this one. Not for connect failures
// (their text may carry the address).
QString deviceFailureDetail(const std::exception_ptr& error);

// What a microphone failure tells the user: the device's reason when the device is missing or
// failed to open, else the general failure text.
QString microphoneFailureText(const std::exception_ptr& error);

}  // namespace qorvel
