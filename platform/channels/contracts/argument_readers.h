#pragma once

#include "platform/channels/value.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// How host handlers read a map argument. A key matches only as a text; a
// value of another kind than the reader's counts as absent.
namespace qorvel::channels::contracts {

// A real number, or a 32-bit integer taken as one; anything else (a 64-bit
// integer included) gives the default.
double getDoubleArg(const ValueMap& map, const QString& key, double fallback);
bool getBoolArg(const ValueMap& map, const QString& key, bool fallback);
QString getStringArg(const ValueMap& map, const QString& key);
QString getStringArgOr(const ValueMap& map, const QString& key, const QString& fallback);

// Invalid sequences become replacement characters; empty input gives empty.
QString utf16FromUtf8(QByteArrayView utf8);
// At most the first 32767 UTF-16 units; an invalid text (a lone surrogate)
// gives an empty result rather than a damaged one.
QByteArray utf8FromUtf16(QStringView utf16);
inline constexpr qsizetype kMaxUtf16Units = 32767;

}  // namespace qorvel::channels::contracts
