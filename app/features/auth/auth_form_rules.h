#pragma once

#include <QString>

#include <optional>

namespace qorvel {

// Client-side checks of the sign-in form; each gives the error text or null.
// Lengths count UTF-16 code units.
std::optional<QString> checkAuthNickname(const QString& text);
std::optional<QString> checkAuthPassword(const QString& text);

}  // namespace qorvel
