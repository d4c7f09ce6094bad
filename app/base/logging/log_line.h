#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace qorvel {

// One log entry: local time as ISO-8601 without a zone, a blank, the text, LF.
// A text of several lines stays as it is, so a stack trace follows on the next lines.
QByteArray formatLogLine(const QDateTime& localTime, const QString& text);

// Replaces bearer tokens, Authorization and cookie headers, token/password/secret/api key
// values, passwords in addresses and bare JWTs with a marker, so no secret reaches a log file.
QString scrubSecrets(const QString& text);

}  // namespace qorvel
