#pragma once

#include "base/json/json.h"

#include <QString>

namespace qorvel {

// The text shown for a request that failed without a usable message.
inline const QString kRequestFailedText = QStringLiteral("请求失败");

// The user-facing text of a failed request's JSON body ("请求失败" when it has none).
QString _extractErrorMessage(const Json& body);

// A server validation or error text turned into the user's language where it is known.
QString _localizeValidation(const QString& text);

}  // namespace qorvel
